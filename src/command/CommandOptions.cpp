// The options of quarvel-gerar, one table row each: the command's own, and one for each key
// of the settings table that has an option.
#include "command/CommandOptions.h"

#include "settings/SettingsTable.h"

#include <functional>

namespace {

// One option as both the parser and the help text see it. The parser decides from an empty
// `argument` that the option is a flag, so a row that needs a value must name one.
struct OptionRow {
    QString name;     // without the leading "--"
    QString argument; // empty for a flag
    QString help;
    // Writes the option's effect into the options; it runs only after the parser has settled
    // whether a value belongs there.
    std::function<void(CommandOptions&, const QString&)> take;
};

// Builds a row with an empty `argument` and wraps `set` so that it fits the two-parameter `take`;
// the text passed with a flag is dropped.
OptionRow flag(const char* name, const char* help, std::function<void(CommandOptions&)> set) {
    return {QString::fromUtf8(name), QString(), QString::fromUtf8(help),
            [set](CommandOptions& options, const QString&) { set(options); }};
}

OptionRow withValue(const char* name, const char* argument, const char* help,
                    std::function<void(CommandOptions&, const QString&)> take) {
    return {QString::fromUtf8(name), QString::fromUtf8(argument), QString::fromUtf8(help), std::move(take)};
}

// Built on the first call and kept until the program ends, so a row pointer from findOption()
// stays valid. The order of the rows is the order in which --help lists them.
const QList<OptionRow>& optionTable() {
    static const QList<OptionRow> table = [] {
        QList<OptionRow> rows = {withValue("ini", "ARQUIVO",
                                           "lê as configurações deste arquivo em vez do ERP.INI ao lado do programa",
                                           [](CommandOptions& o, const QString& v) { o.iniPath = v; })};
        for (const SettingsRow& setting : settingsTable()) {
            if (!setting.option)
                continue;
            // A settings key with an option but no argument name becomes a flag that stores the
            // text "S". CommandSettings::apply() then reads that text by the key's row, just as it
            // reads a typed value.
            if (!setting.optionArgument) {
                rows << flag(setting.option, setting.optionHelp,
                             [key = setting.key](CommandOptions& o) { o.overrides[key] = QStringLiteral("S"); });
                continue;
            }
            // The key is captured by value because the lambda stays in the table after this loop.
            // Assigning to overrides[key] means that an option given twice keeps its last value.
            rows << withValue(setting.option, setting.optionArgument, setting.optionHelp,
                              [key = setting.key](CommandOptions& o, const QString& v) { o.overrides[key] = v; });
        }
        rows << withValue("csv", "ARQUIVO", "grava neste arquivo cada registro que a geração deixou, em CSV",
                          [](CommandOptions& o, const QString& v) { o.csvPath = v; })
             << flag("preview", "percorre o período como a geração e mostra o que ela gravaria, sem gravar nada",
                     [](CommandOptions& o) { o.preview = true; })
             << withValue("explicar", "PEDIDO[,PEDIDO...]",
                          "explica, pedido por pedido, o que a geração faria e por quê, sem gravar nada",
                          [](CommandOptions& o, const QString& v) {
                              // The request is kept apart from its text, so "--explicar=" with
                              // nothing after it still asks for an explanation, with an empty list
                              // of orders.
                              o.explain = true;
                              o.explainOrders = v;
                          })
             << flag("conferir",
                     "confere a tabela de comissões com o que o período deve e lista o que nenhuma geração "
                     "corrige, sem gravar nada",
                     [](CommandOptions& o) { o.reconcile = true; })
             << flag("remover",
                     "com --conferir: remove os registros abertos do USUARIO_COMISSAO ao lado de um fechado ou "
                     "não mais devidos",
                     [](CommandOptions& o) { o.remove = true; })
             << flag("check", "verifica a configuração e o banco sem gravar nada",
                     [](CommandOptions& o) { o.check = true; })
             << flag("help", "mostra esta ajuda", [](CommandOptions& o) { o.help = true; })
             << flag("version", "mostra a versão", [](CommandOptions& o) { o.version = true; });
        return rows;
    }();
    return table;
}

// Matches the whole name, capitals included: neither "--prev" nor "--Preview" finds "preview".
// Null when no row has the name.
const OptionRow* findOption(const QString& name) {
    for (const OptionRow& row : optionTable()) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

} // namespace

// Each option takes effect as it is reached, so after a false return `options` still holds what
// came before the bad argument. Combinations are not checked here: --remover without --conferir
// parses.
bool parseCommandOptions(const QStringList& arguments, CommandOptions& options, QString& error) {
    // The index moves a second time inside the loop when an option takes the next argument as its
    // value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The one short form accepted. Reading goes on after it, so a bad argument further along
        // still makes the parse fail.
        if (argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        // A bare "--" is refused too, since it carries no name.
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            // Not echoed: a stray argument may be a password typed where it does not belong,
            // and standard error ends up in the scheduler's files.
            error = QStringLiteral("argumento inesperado na posição %1: as opções começam com --").arg(i + 1);
            return false;
        }
        const qsizetype equals = argument.indexOf(u'=');
        // For "--host=db1" the equals sign is at 6, so 4 characters from position 2 give "host";
        // without one, -1 takes the rest. Only the first equals sign splits, so a value may
        // contain others.
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const OptionRow* row = findOption(name);
        if (!row) {
            error = QStringLiteral("opção desconhecida: --%1").arg(name);
            return false;
        }
        const bool takesValue = !row->argument.isEmpty();
        QString value;
        if (!takesValue) {
            // Even "--check=" is refused, because the sign alone counts as giving a value.
            if (equals >= 0) {
                error = QStringLiteral("a opção --%1 não leva valor").arg(name);
                return false;
            }
        } else if (equals >= 0) {
            // This form can pass what the separate form cannot: an empty value, or one that begins
            // with "--".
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

// The option list comes from the table the parser uses, so a new row shows up here by itself; the
// paragraphs around it are fixed text and must be edited by hand.
QString commandHelpText() {
    QString text = QStringLiteral(
        "Uso: quarvel-gerar [opções]\n"
        "Gera as comissões uma vez, sem janela e sem espera, com as configurações de ERP.INI\n"
        "(seção QUARVELAUTOMATICO); cada opção abaixo troca uma chave só nesta execução.\n"
        "A senha vem de SENHA em ERP.INI ou da variável de ambiente QUARVEL_SENHA, nunca de uma opção.\n\n"
        "Opções:\n");
    for (const OptionRow& row : optionTable()) {
        QString left = QStringLiteral("  --") + row.name;
        if (!row.argument.isEmpty())
            left += u' ' + row.argument;
        // Padding to 34 characters lines up the help column: "  --ini ARQUIVO" has 15 and gets 19
        // spaces. A longer left part is not cut; its help just starts further right, after one
        // space.
        text += left.leftJustified(34) + u' ' + row.help + u'\n';
    }
    text += QStringLiteral(
        "\nServidor na internet ou num provedor: --ssl (SSL=S) cifra a conexão e recusa um servidor sem TLS;\n"
        "--ssl-ca (SSL_CA) verifica o certificado do servidor contra essa autoridade (sem ela, a conexão\n"
        "é cifrada mas o servidor não é verificado); com ela, o certificado tem que trazer também o nome\n"
        "do servidor em HOST, a menos que --ssl-verificar-nome N (SSL_VERIFICAR_NOME=N) peça só a autoridade.\n"
        "--tempo-limite (TEMPO_LIMITE, padrão 300 segundos): a geração termina sozinha quando o servidor\n"
        "passa esse tempo sem responder (saída 3 antes de percorrer os pedidos, 5 durante); um comando SQL\n"
        "que o servidor leve mais que isso para responder também é cortado: aumente o tempo se a seleção\n"
        "dos pedidos de um período grande demora.\n"
        "\nNo agendador, uma execução por noite com --data-base mes-anterior percorre desde o dia 1º do mês\n"
        "anterior do servidor e assim paga também os pedidos encerrados no fim do mês depois da última\n"
        "execução dele. Antes da primeira, --check confere a instalação; --explicar PEDIDO diz o que um\n"
        "pedido paga e por quê; --conferir lista o que nenhuma geração corrige.\n");
    text += QStringLiteral("\nSaída: 0 concluída; 1 concluída com verificações ou remoções que falharam;\n"
                           "2 erro de uso ou de configuração; 3 sem conexão; 4 tabela de níveis vazia;\n"
                           "5 um comando SQL falhou e encerrou a geração, ou ela perdeu a vez de gravar no meio;\n"
                           "6 não foi possível gravar o arquivo CSV (--csv); um código de 1 a 5 da geração prevalece;\n"
                           "7 outra geração gravava neste banco: esta não gravou nada (tente de novo mais tarde);\n"
                           "8 --conferir listou registros (depois de --remover: os que ficaram).\n");
    return text;
}
