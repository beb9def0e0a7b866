// The network's keys as typed values.
#include "settings/NetworkKeys.h"

#include "core/Errors.h"

namespace {
// A value holding text gives 0 instead of the exception std::get would throw.
qint64 numberOf(const SettingValue& value) {
    const qint64* number = std::get_if<qint64>(&value);
    return number ? *number : 0;
}

QString textOf(const SettingValue& value) {
    const QString* text = std::get_if<QString>(&value);
    return text ? *text : QString();
}
} // namespace

NetworkKeys NetworkKeys::read(const std::function<SettingValue(SettingsKey)>& valueOf) {
    NetworkKeys keys;
    // Order matters: if SslVerificarNome throws, tls and caFile are already set while verifyName
    // stays true and timeoutSeconds 0, so look at unreadable before using the rest.
    try {
        // Any non-zero number, -1 included, counts as on.
        keys.tls = numberOf(valueOf(SettingsKey::Ssl)) != 0;
        keys.caFile = textOf(valueOf(SettingsKey::SslCa));
        keys.verifyName = numberOf(valueOf(SettingsKey::SslVerificarNome)) != 0;
        keys.timeoutSeconds = int(numberOf(valueOf(SettingsKey::TempoLimite)));
    } catch (const AppError& failure) {
        keys.unreadable = failure.message();
    }
    return keys;
}
