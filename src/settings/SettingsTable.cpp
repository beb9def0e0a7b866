// The settings table and the readings of its rows.
#include "settings/SettingsTable.h"

#include "settings/DateText.h"
#include "settings/NumberText.h"
#include "settings/ProgramSettings.h"

#include "core/Errors.h"

namespace {

// Blank as the operator writes it on purpose: nothing but blanks and separators, or the word.
bool meansBlank(const QString& text) {
    if (text.trimmed() == QLatin1String("branco"))
        return true;
    for (QChar c : text) {
        if (c != u'/' && !c.isSpace())
            return false;
    }
    return true;
}

SettingReading readDate(const QString& text) {
    const QDate date = dateFromText(textInDateMask(text));
    if (date.isValid())
        return {date, false};
    return {QDate(), !meansBlank(text)};
}

SettingReading readProfileInt(const QString& text) {
    const std::optional<int> number = profileIntOf(text);
    return {qint64(number.value_or(0)), !number.has_value()};
}

// No fallback here: these keys decide whether commissions cross the network in clear and
// whether a run can hang, so a text that is neither S nor N is refused rather than guessed.
// An empty value reads as an absent key: for a check that is on by default, an empty line
// must not turn it off.
SettingReading readYesNo(const SettingsRow& row, const QString& text) {
    QString answer = text.trimmed().toUpper();
    if (answer.isEmpty())
        answer = QLatin1String(row.defaultText);
    if (answer == QLatin1String("N"))
        return {qint64(0)};
    if (answer == QLatin1String("S"))
        return {qint64(1)};
    throw AppError(QStringLiteral("o valor de %1 não é S nem N: \"%2\"").arg(QLatin1String(row.name), text));
}

SettingReading readSeconds(const SettingsRow& row, const QString& text) {
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 1 || seconds > MaxSeconds)
        throw AppError(QStringLiteral("o valor de %1 não é um número inteiro de segundos entre 1 e %2: \"%3\"")
                           .arg(QLatin1String(row.name))
                           .arg(MaxSeconds)
                           .arg(text));
    return {qint64(seconds)};
}

} // namespace

const QList<SettingsRow>& settingsTable() {
    using R = SettingsReader;
    using W = SettingsWrite;
    static const QList<SettingsRow> table = {
        {SettingsKey::Host, "HOST", "", R::Text, W::Quoted, "host", "SERVIDOR", "servidor do banco (HOST)"},
        {SettingsKey::Banco, "BANCO", "ERP", R::Text, W::Quoted, "banco", "NOME", "nome do banco (BANCO)"},
        {SettingsKey::Porta, "PORTA", "3306", R::Text, W::Quoted, "porta", "NUMERO", "porta do servidor (PORTA)"},
        {SettingsKey::Usuario, "USUARIO", "DUMO", R::LowerText, W::Quoted, "usuario", "NOME",
         "usuário do banco (USUARIO)"},
        {SettingsKey::Senha, "SENHA", "", R::LowerText, W::Quoted, nullptr, nullptr, nullptr},
        {SettingsKey::Empresa, "EMPRESA", "1", R::NumberBox, W::Plain, "empresa", "CODIGO",
         "empresa gravada nos registros (EMPRESA)"},
        {SettingsKey::UsuarioComissao, "USUARIO_COMISSAO", "0", R::NumberBox, W::Plain, "usuario-comissao", "CODIGO",
         "usuário gravado nos registros (USUARIO_COMISSAO)"},
        // The blank mask text "  /  /    " is written unquoted, as the file has always had it.
        {SettingsKey::Database, "DATABASE", "", R::Date, W::Plain, "data-base", "dd/mm/aaaa|branco|mes-anterior",
         "pedidos encerrados desde esta data; branco: o mês corrente do servidor; mes-anterior: desde o dia 1º "
         "do mês anterior do servidor, para uma geração por noite que não perca o fim do mês (DATABASE)"},
        {SettingsKey::TipoMovimento, "TIPOMOVIMENTO", "0", R::ProfileInt, W::Plain, "tipo-movimento", "CODIGO",
         "só pedidos deste tipo de movimento; 0: todos (TIPOMOVIMENTO)"},
        // The window has no box for these: it keeps their lines when it saves and reads them
        // from the file when a run starts.
        {SettingsKey::Ssl, "SSL", "N", R::YesNo, W::No, "ssl", nullptr,
         "conexão cifrada (TLS); recusa um servidor que não a ofereça (SSL=S)"},
        {SettingsKey::SslCa, "SSL_CA", "", R::Text, W::No, "ssl-ca", "ARQUIVO",
         "com --ssl, verifica o certificado do servidor contra esta autoridade (SSL_CA)"},
        {SettingsKey::SslVerificarNome, "SSL_VERIFICAR_NOME", "S", R::YesNo, W::No, "ssl-verificar-nome", "S|N",
         "com --ssl-ca, exige também que o certificado traga o nome do servidor em HOST; N: só a autoridade "
         "(SSL_VERIFICAR_NOME, padrão S)"},
        {SettingsKey::TempoLimite, "TEMPO_LIMITE", "300", R::Seconds, W::No, "tempo-limite", "SEGUNDOS",
         "encerra a geração quando o servidor passa este tempo sem responder; um comando SQL mais longo que "
         "isso é cortado (TEMPO_LIMITE, padrão 300)"},
    };
    return table;
}

const SettingsRow& settingsRow(SettingsKey key) {
    for (const SettingsRow& row : settingsTable()) {
        if (row.key == key)
            return row;
    }
    Q_UNREACHABLE();
}

QString settingsSection() {
    return QStringLiteral("QUARVELAUTOMATICO");
}

QString settingRefusal(SettingsKey key, const SettingValue& value) {
    const char* column = nullptr;
    if (key == SettingsKey::Empresa)
        column = "empresa";
    else if (key == SettingsKey::UsuarioComissao)
        column = "usuario";
    const qint64* code = std::get_if<qint64>(&value);
    if (!column || !code || (*code >= MinRecordCode && *code <= MaxRecordCode))
        return QString();
    return QStringLiteral("o valor de %1 está fora do intervalo de %2 a %3 que a coluna comissao_clie.%4 guarda: %5")
        .arg(QLatin1String(settingsRow(key).name))
        .arg(MinRecordCode)
        .arg(MaxRecordCode)
        .arg(QLatin1String(column))
        .arg(*code);
}

SettingReading readSetting(const SettingsRow& row, const QString& text) {
    switch (row.reader) {
    case SettingsReader::Text:
        return {text};
    case SettingsReader::LowerText:
        return {text.toLower()};
    case SettingsReader::NumberBox:
        return {numberBoxValueFromText(text)};
    case SettingsReader::ProfileInt:
        return readProfileInt(text);
    case SettingsReader::Date:
        return readDate(text);
    case SettingsReader::YesNo:
        return readYesNo(row, text);
    case SettingsReader::Seconds:
        return readSeconds(row, text);
    }
    return {text};
}

QString settingFallbackNote(const SettingsRow& row, const QString& file, const QString& text) {
    if (row.reader == SettingsReader::Date)
        return QStringLiteral("%1 em %2 não é uma data (%3): período = mês corrente do servidor")
            .arg(QLatin1String(row.name), file, text);
    return QStringLiteral("%1 em %2 não é um número (%3): todos os tipos de movimento")
        .arg(QLatin1String(row.name), file, text);
}
