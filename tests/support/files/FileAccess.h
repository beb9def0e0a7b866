// Who may read a file, as the platform itself reports it, for the tests of the settings
// file's owner-only permission.
#pragma once

#include <QString>

namespace FileAccess {

// Whether users other than the owner may read the file, as Qt reads the platform's own
// permissions: on Windows from the file's access list, which Qt consults only on request.
bool othersMayRead(const QString& path);

// Empty where files keep the access the program gives them; otherwise why not, for QSKIP.
// Wine (8.0) answers every call on a file's access list with success and goes on deriving
// the list from the Unix mode, so what only an access list can say cannot be seen there.
QString whyAccessCannotBeSeen();

} // namespace FileAccess
