// Reading who may read a file: Qt's permissions, with the Windows access list consulted.
#include "FileAccess.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>

extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace FileAccess {

bool othersMayRead(const QString& path) {
#ifdef Q_OS_WIN
    ++qt_ntfs_permission_lookup;
#endif
    const bool mayRead = QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
#ifdef Q_OS_WIN
    --qt_ntfs_permission_lookup;
#endif
    return mayRead;
}

QString whyAccessCannotBeSeen() {
#ifdef Q_OS_WIN
    // Only Wine's ntdll has this export.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return QStringLiteral("wine keeps no file access lists: a file's access follows its Unix mode");
#endif
    return QString();
}

} // namespace FileAccess
