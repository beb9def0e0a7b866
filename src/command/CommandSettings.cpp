// The settings of one command run.
#include "CommandSettings.h"

#include "DateText.h"

#include <algorithm>

#include "Errors.h"
#include "NumberText.h"

#include <QFile>

namespace {

const char* keyName(SettingsKey key) {
    switch (key) {
    case SettingsKey::Host:
        return "HOST";
    case SettingsKey::Banco:
        return "BANCO";
    case SettingsKey::Porta:
        return "PORTA";
    case SettingsKey::Usuario:
        return "USUARIO";
    case SettingsKey::Senha:
        return "SENHA";
    case SettingsKey::Empresa:
        return "EMPRESA";
    case SettingsKey::UsuarioComissao:
        return "USUARIO_COMISSAO";
    case SettingsKey::Database:
        return "DATABASE";
    case SettingsKey::TipoMovimento:
        return "TIPOMOVIMENTO";
    }
    return "";
}

// A whole number given on the command line: digits with an optional sign, nothing else.
bool readWholeNumber(const QString& text, qint64& number) {
    bool ok = false;
    number = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QDate baseDateFromText(const QString& text) {
    // Eight digits are what the window's masked box shows as dd/mm/yyyy.
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 8 &&
        std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return dateFromText(trimmed.left(2) + u'/' + trimmed.mid(2, 2) + u'/' + trimmed.mid(4));
    return dateFromText(text);
}

bool CommandSettings::load(const QString& path, QString& error) {
    m_path = path;
    // The settings layer reads a missing file as all defaults, as the window must; a
    // scheduled command pointed at the wrong file must say so instead.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("não foi possível ler o arquivo de configuração %1: %2").arg(path, file.errorString());
        return false;
    }
    file.close();
    try {
        loadSettings(path, *this);
    } catch (const AppError& failure) {
        error = failure.message();
        return false;
    }
    return true;
}

void CommandSettings::setBaseDate(const QDate& date) {
    if (date.isValid()) {
        m_base = date;
        m_baseText = date.toString(QStringLiteral("dd/MM/yyyy"));
    } else {
        m_base = QDate(1899, 12, 30);
        m_baseText = QString::fromLatin1(BlankDate);
    }
}

// As the window's boxes take them: user and password in lower case, a date box blank
// unless its text is a date, the number boxes read in the Brazilian number form.
void CommandSettings::setBoxText(SettingsKey key, const QString& text) {
    auto number = [&](qint64& target) {
        try {
            target = numberBoxValueFromText(text);
        } catch (const AppError&) {
            throw AppError(
                QStringLiteral("%1 em %2 não é um número: \"%3\"").arg(QLatin1String(keyName(key)), m_path, text));
        }
    };
    switch (key) {
    case SettingsKey::Host:
        m_host = text;
        break;
    case SettingsKey::Banco:
        m_database = text;
        break;
    case SettingsKey::Porta:
        m_port = text;
        break;
    case SettingsKey::Usuario:
        m_user = text.toLower();
        break;
    case SettingsKey::Senha:
        m_password = text.toLower();
        break;
    case SettingsKey::Empresa:
        number(m_company);
        break;
    case SettingsKey::UsuarioComissao:
        number(m_commissionUser);
        break;
    case SettingsKey::Database:
        setBaseDate(baseDateFromText(text));
        break;
    case SettingsKey::TipoMovimento:
        m_movementType = text.toLongLong();
        break;
    }
}

QString CommandSettings::boxText(SettingsKey key) const {
    switch (key) {
    case SettingsKey::Host:
        return m_host;
    case SettingsKey::Banco:
        return m_database;
    case SettingsKey::Porta:
        return m_port;
    case SettingsKey::Usuario:
        return m_user;
    case SettingsKey::Senha:
        return m_password;
    case SettingsKey::Empresa:
        return m_company == 0 ? QString() : QString::number(m_company);
    case SettingsKey::UsuarioComissao:
        return m_commissionUser == 0 ? QString() : QString::number(m_commissionUser);
    case SettingsKey::Database:
        return m_baseText;
    case SettingsKey::TipoMovimento:
        return QString::number(m_movementType);
    }
    return QString();
}

bool CommandSettings::apply(const QMap<SettingsKey, QString>& overrides, QString& error) {
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const QString& value = it.value();
        qint64 number = 0;
        switch (it.key()) {
        case SettingsKey::Empresa:
        case SettingsKey::UsuarioComissao:
        case SettingsKey::TipoMovimento:
            if (!readWholeNumber(value, number)) {
                error = QStringLiteral("o valor de %1 não é um número inteiro: \"%2\"")
                            .arg(QLatin1String(keyName(it.key())), value);
                return false;
            }
            if (it.key() == SettingsKey::Empresa)
                m_company = number;
            else if (it.key() == SettingsKey::UsuarioComissao)
                m_commissionUser = number;
            else
                m_movementType = number;
            break;
        case SettingsKey::Database:
            if (value.trimmed() == QLatin1String("branco")) {
                setBaseDate(QDate());
            } else {
                const QDate date = baseDateFromText(value);
                if (!date.isValid()) {
                    error = QStringLiteral("a data base não é uma data dd/mm/aaaa nem \"branco\": \"%1\"").arg(value);
                    return false;
                }
                setBaseDate(date);
            }
            break;
        default:
            setBoxText(it.key(), value);
            break;
        }
    }
    return true;
}

void CommandSettings::takePasswordFromEnvironment() {
    if (qEnvironmentVariableIsSet("QUARVEL_SENHA"))
        setBoxText(SettingsKey::Senha, qEnvironmentVariable("QUARVEL_SENHA"));
}

bool CommandSettings::validate(QString& error) const {
    if (m_host.isEmpty()) {
        error = QStringLiteral("HOST está vazio em %1: informe o servidor em ERP.INI ou com --host").arg(m_path);
        return false;
    }
    bool portIsNumber = false;
    m_port.toInt(&portIsNumber);
    if (!portIsNumber) {
        error = QStringLiteral("a porta não é um número inteiro: \"%1\"").arg(m_port);
        return false;
    }
    return true;
}
