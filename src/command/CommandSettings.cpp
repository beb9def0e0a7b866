// The settings of one command run, read by the rows of the settings table.
#include "command/CommandSettings.h"

#include "core/Errors.h"
#include "database/MysqlConnection.h"
#include "settings/IniFile.h"
#include "settings/NetworkKeys.h"
#include "settings/NumberText.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Why an option's text was refused, in the operator's words; `reason` is the reading's own,
// when it has one.
QString refusedOption(const SettingsRow& row, const QString& text, const QString& reason = QString()) {
    // There is no default case, so each reader is listed. YesNo and Seconds have no wording of
    // their own here and pass on the message of the error that apply() caught; the others ignore
    // it.
    switch (row.reader) {
    case SettingsReader::Date:
        return QStringLiteral("a data base não é uma data dd/mm/aaaa nem \"branco\": \"%1\"").arg(text);
    case SettingsReader::ProfileInt:
        return QStringLiteral("o valor de %1 não é um número inteiro: \"%2\"").arg(QLatin1String(row.name), text);
    case SettingsReader::NumberBox:
        return QStringLiteral("o valor de %1 não é um número: \"%2\"").arg(QLatin1String(row.name), text);
    case SettingsReader::YesNo:
    case SettingsReader::Seconds:
        return reason;
    case SettingsReader::Text:
    case SettingsReader::LowerText:
        break;
    }
    return QStringLiteral("o valor de %1 não é válido: \"%2\"").arg(QLatin1String(row.name), text);
}

} // namespace

QString passwordCapitalsHint() {
    return QStringLiteral("A senha informada tem letras maiúsculas, mas o programa usa a senha em minúsculas, como a "
                          "caixa de senha da janela: dê a este usuário do banco uma senha em minúsculas");
}

bool CommandSettings::load(const QString& path, QString& error) {
    m_path = path;
    // The settings layer reads a missing file as all defaults, as the window must; a
    // scheduled command pointed at the wrong file must say so instead.
    QFile check(path);
    if (!check.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("não foi possível ler o arquivo de configuração %1: %2").arg(path, check.errorString());
        return false;
    }
    check.close();
    const IniFile file(path);
    for (const SettingsRow& row : settingsTable()) {
        const QString text =
            file.readString(settingsSection(), QString::fromLatin1(row.name), QString::fromLatin1(row.defaultText));
        try {
            // A fallback is taken as the window takes it: the file is the window's too. But an
            // unattended run must say that it walks another period than the file seems to ask.
            const SettingReading reading = readSetting(row, text);
            if (row.key == SettingsKey::Senha)
                m_passwordHadCapitals = text != text.toLower();
            m_values[row.key] = reading.value;
            if (reading.fallback)
                m_notes[row.key] = settingFallbackNote(row, QFileInfo(path).fileName(), text);
        } catch (const AppError& failure) {
            error = row.reader == SettingsReader::NumberBox
                        ? QStringLiteral("%1 em %2 não é um número: \"%3\"").arg(QLatin1String(row.name), m_path, text)
                        : QStringLiteral("%1 (em %2)").arg(failure.message(), m_path);
            return false;
        }
    }
    return true;
}

bool CommandSettings::apply(const QMap<SettingsKey, QString>& overrides, QString& error) {
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const SettingsRow& row = settingsRow(it.key());
        if (row.key == SettingsKey::Database) {
            m_previousMonth = it.value().trimmed() == QLatin1String(PreviousMonthWord);
            if (m_previousMonth) {
                m_values[row.key] = QDate();
                m_notes.remove(row.key);
                continue;
            }
        }
        try {
            const SettingReading reading = readSetting(row, it.value());
            if (reading.fallback) {
                error = refusedOption(row, it.value());
                return false;
            }
            // The box rounds "1,5" to 2: in ERP.INI as it always has, but a code typed on a
            // scheduler's line with a fraction is a mistake, not a wish for the rounding.
            if (row.reader == SettingsReader::NumberBox && !isWholeCodeText(it.value())) {
                error = QStringLiteral("o valor de %1 não é um número inteiro: \"%2\"")
                            .arg(QLatin1String(row.name), it.value());
                return false;
            }
            m_values[row.key] = reading.value;
            m_notes.remove(row.key);
        } catch (const AppError& failure) {
            error = refusedOption(row, it.value(), failure.message());
            return false;
        }
    }
    return true;
}

void CommandSettings::takePasswordFromEnvironment() {
    if (!qEnvironmentVariableIsSet("QUARVEL_SENHA"))
        return;
    const QString given = qEnvironmentVariable("QUARVEL_SENHA");
    m_values[SettingsKey::Senha] = readSetting(settingsRow(SettingsKey::Senha), given).value;
    m_passwordHadCapitals = given != given.toLower();
}

bool CommandSettings::validate(QString& error) const {
    if (host().isEmpty()) {
        error = QStringLiteral("HOST está vazio em %1: informe o servidor em ERP.INI ou com --host").arg(m_path);
        return false;
    }
    if (!port().isNumber()) {
        error = QStringLiteral("a porta não é um número inteiro: \"%1\"").arg(port().text());
        return false;
    }
    // Before anything connects: a code the record's columns cannot hold would be written
    // clipped, and found again by no later run.
    for (SettingsKey key : {SettingsKey::Empresa, SettingsKey::UsuarioComissao}) {
        error = settingRefusal(key, m_values.value(key));
        if (!error.isEmpty())
            return false;
    }
    error = connectionRefusal(connection());
    return error.isEmpty();
}

NetworkSettings CommandSettings::network() const {
    return networkSettingsOf(NetworkKeys::read([this](SettingsKey key) { return value(key); }));
}

ConnectionSettings CommandSettings::connection() const {
    return {host(), port().number(), database(), user(), password(), network()};
}

// The port is kept as text and parsed at each call, so a bad one passes through here and can be
// quoted by validate().
ServerPort CommandSettings::port() const {
    return ServerPort::fromText(text(SettingsKey::Porta));
}

BaseDate CommandSettings::baseDate() const {
    if (m_previousMonth)
        return BaseDate::previousMonth();
    const SettingValue base = m_values.value(SettingsKey::Database);
    const QDate* date = std::get_if<QDate>(&base);
    return date && date->isValid() ? BaseDate::fromDate(*date) : BaseDate();
}

// A key that is absent or holds another type gives an empty text rather than an exception, so
// asking for the wrong type goes unnoticed.
QString CommandSettings::text(SettingsKey key) const {
    const SettingValue value = m_values.value(key);
    const QString* text = std::get_if<QString>(&value);
    return text ? *text : QString();
}

// As with text(), a mismatch is silent: the result is 0, the same as a stored zero.
qint64 CommandSettings::number(SettingsKey key) const {
    const SettingValue value = m_values.value(key);
    const qint64* number = std::get_if<qint64>(&value);
    return number ? *number : 0;
}
