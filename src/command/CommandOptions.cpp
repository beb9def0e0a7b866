// The options of quarvel-gerar, one table row each.
#include "CommandOptions.h"

#include <functional>

namespace {

struct OptionRow {
    const char* name;     // without the leading "--"
    const char* argument; // empty for a flag
    const char* help;
    std::function<void(CommandOptions&, const QString&)> take;
};

std::function<void(CommandOptions&, const QString&)> key(SettingsKey settingsKey) {
    return [settingsKey](CommandOptions& options, const QString& value) { options.overrides[settingsKey] = value; };
}

const QList<OptionRow>& optionTable() {
    static const QList<OptionRow> table = {
        {"ini", "ARQUIVO", "lê as configurações deste arquivo em vez do ERP.INI ao lado do programa",
         [](CommandOptions& o, const QString& v) { o.iniPath = v; }},
        {"host", "SERVIDOR", "servidor do banco (HOST)", key(SettingsKey::Host)},
        {"banco", "NOME", "nome do banco (BANCO)", key(SettingsKey::Banco)},
        {"porta", "NUMERO", "porta do servidor (PORTA)", key(SettingsKey::Porta)},
        {"usuario", "NOME", "usuário do banco (USUARIO)", key(SettingsKey::Usuario)},
        {"empresa", "CODIGO", "empresa gravada nos registros (EMPRESA)", key(SettingsKey::Empresa)},
        {"usuario-comissao", "CODIGO", "usuário gravado nos registros (USUARIO_COMISSAO)",
         key(SettingsKey::UsuarioComissao)},
        {"data-base", "dd/mm/aaaa|branco",
         "pedidos encerrados desde esta data; branco: o mês corrente do servidor (DATABASE)",
         key(SettingsKey::Database)},
        {"tipo-movimento", "CODIGO", "só pedidos deste tipo de movimento; 0: todos (TIPOMOVIMENTO)",
         key(SettingsKey::TipoMovimento)},
        {"csv", "ARQUIVO", "grava neste arquivo cada registro que a geração deixou, em CSV",
         [](CommandOptions& o, const QString& v) { o.csvPath = v; }},
        {"preview", "", "percorre o período como a geração e mostra o que ela gravaria, sem gravar nada",
         [](CommandOptions& o, const QString&) { o.preview = true; }},
        {"check", "", "verifica a configuração e o banco sem gravar nada",
         [](CommandOptions& o, const QString&) { o.check = true; }},
        {"help", "", "mostra esta ajuda", [](CommandOptions& o, const QString&) { o.help = true; }},
        {"version", "", "mostra a versão", [](CommandOptions& o, const QString&) { o.version = true; }},
    };
    return table;
}

const OptionRow* findOption(const QString& name) {
    for (const OptionRow& row : optionTable()) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

} // namespace

bool parseCommandOptions(const QStringList& arguments, CommandOptions& options, QString& error) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            // Not echoed: a stray argument may be a password typed where it does not belong,
            // and standard error ends up in the scheduler's files.
            error = QStringLiteral("argumento inesperado na posição %1: as opções começam com --").arg(i + 1);
            return false;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const OptionRow* row = findOption(name);
        if (!row) {
            error = QStringLiteral("opção desconhecida: --%1").arg(name);
            return false;
        }
        const bool takesValue = *row->argument != '\0';
        QString value;
        if (!takesValue) {
            if (equals >= 0) {
                error = QStringLiteral("a opção --%1 não leva valor").arg(name);
                return false;
            }
        } else if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--"))) {
            // No value of these begins with "--": "--host --ini X" lacks the host, it does
            // not name a host "--ini".
            value = arguments[++i];
        } else {
            error = QStringLiteral("falta o valor da opção --%1").arg(name);
            return false;
        }
        row->take(options, value);
    }
    return true;
}

QString commandHelpText() {
    QString text = QStringLiteral(
        "Uso: quarvel-gerar [opções]\n"
        "Gera as comissões uma vez, sem janela e sem espera, com as configurações de ERP.INI\n"
        "(seção QUARVELAUTOMATICO); cada opção abaixo troca uma chave só nesta execução.\n"
        "A senha vem de SENHA em ERP.INI ou da variável de ambiente QUARVEL_SENHA, nunca de uma opção.\n\n"
        "Opções:\n");
    for (const OptionRow& row : optionTable()) {
        QString left = QStringLiteral("  --") + QLatin1String(row.name);
        if (*row.argument)
            left += u' ' + QString::fromUtf8(row.argument);
        text += left.leftJustified(34) + u' ' + QString::fromUtf8(row.help) + u'\n';
    }
    text +=
        QStringLiteral("\nSaída: 0 concluída; 1 concluída com verificações ou remoções que falharam;\n"
                       "2 erro de uso ou de configuração; 3 sem conexão; 4 tabela de níveis vazia;\n"
                       "5 um comando SQL falhou e encerrou a geração;\n"
                       "6 não foi possível gravar o arquivo CSV (--csv); um código de 1 a 5 da geração prevalece.\n");
    return text;
}
