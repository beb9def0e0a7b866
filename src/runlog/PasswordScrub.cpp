// Keeping the password out of outside texts.
#include "runlog/PasswordScrub.h"

QString scrubPassword(const QString& text, const QString& password) {
    if (password.size() < MinMaskedPasswordLength)
        return text;
    QString scrubbed = text;
    // A fixed mask: its length must not tell how long the password is.
    scrubbed.replace(password, QStringLiteral("********"));
    return scrubbed;
}
