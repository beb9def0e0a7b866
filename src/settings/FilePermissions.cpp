// The two platforms' ways of letting a file's owner alone in.
#include "settings/FilePermissions.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>

#include <aclapi.h>
#include <windows.h>

#include <string>
#endif

namespace FilePermissions {

#ifdef Q_OS_WIN

namespace {

// Returned by value: callers keep the string in a local so that the pointer from c_str() stays
// valid through their system calls.
std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Reading the data is what the password needs kept from others; an entry that grants any of
// these rights lets its holder read the file.
constexpr ACCESS_MASK ReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;

} // namespace

// Walks the access list until an entry gives a holder other than the owner a right to read. A list
// with no entries grants nothing and so passes, unlike a missing list.
bool isOwnerOnly(const QString& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring native = nativePath(path);
    if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // No access list at all lets everyone in.
    bool ownerOnly = dacl != nullptr;
    for (DWORD i = 0; ownerOnly && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            ownerOnly = false;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // An inherit-only entry applies to children, not to the object that carries it, so it has
        // no say here.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        PSID holder = const_cast<DWORD*>(&allowed->SidStart);
        // One shared bit is enough: a group entry with FILE_GENERIC_READ contains FILE_READ_DATA
        // and ends the loop with false, while one with only FILE_READ_ATTRIBUTES passes.
        if ((allowed->Mask & ReadRights) && !EqualSid(holder, owner))
            ownerOnly = false;
    }
    // The owner and the list both point into this block, so it is freed only after the last
    // comparison.
    LocalFree(descriptor);
    return ownerOnly;
}

// Replaces the access list only; the owner is read first and stays the same.
bool restrictToOwner(const QString& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring native = nativePath(path);
    if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = FILE_ALL_ACCESS;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not a name; the cast only fits its
    // declared type.
    access.Trustee.ptstrName = static_cast<LPWSTR>(owner);
    PACL acl = nullptr;
    // The null old list makes the new one start from nothing, so no earlier entry is merged in.
    DWORD result = SetEntriesInAclW(1, &access, nullptr, &acl);
    if (result == ERROR_SUCCESS) {
        // Protected: the entries the folder hands down to its files no longer apply.
        result = SetNamedSecurityInfoW(const_cast<LPWSTR>(native.c_str()), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, acl, nullptr);
        LocalFree(acl);
    }
    // Freed last because the trustee's SID lies inside it.
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

#else

namespace {
constexpr QFileDevice::Permissions OthersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
}

// Mode 0600 passes; 0640 fails on the group's read bit. The existence test keeps a missing file
// from passing for want of bits.
bool isOwnerOnly(const QString& path) {
    return QFile::exists(path) && !(QFile::permissions(path) & OthersBits);
}

bool restrictToOwner(const QString& path) {
    const QFileDevice::Permissions current = QFile::permissions(path);
    // Masking keeps the owner's own bits: 0644 becomes 0600, and 0755 becomes 0700.
    return QFile::exists(path) && QFile::setPermissions(path, current & ~OthersBits);
}

#endif

} // namespace FilePermissions
