// Keeping a file that holds a password out of other users' reach, in the way each platform
// has: mode bits on Unix, the file's access list on Windows.
#pragma once

#include <QString>

namespace FilePermissions {

// Whether nobody but the file's owner is let in. False when the file cannot be examined.
bool isOwnerOnly(const QString& path);

// Lets the file's owner alone read and write it. On Unix: the group's and others' mode bits
// cleared. On Windows, where those bits do not exist (Qt's permissions there only toggle the
// read-only attribute): an access list with one entry, full control for the file's owner,
// no longer taking the folder's entries. False when the system refuses.
bool restrictToOwner(const QString& path);

} // namespace FilePermissions
