// One generation run over the period's orders and the commissions it writes: level
// commissions ("PEDIDO") up the sponsor chain and the graduation bonus ("BONIFICACAO").
// The window owns one generator; it talks to the window only through RunWindow.
#pragma once

#include "CommissionRecord.h"
#include "RunWindow.h"
#include "SqlText.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

class CommissionGenerator {
public:
    explicit CommissionGenerator(RunWindow& window);
    ~CommissionGenerator();
    CommissionGenerator(const CommissionGenerator&) = delete;
    CommissionGenerator& operator=(const CommissionGenerator&) = delete;

    // The date written into `data` (and a bonus's `data_movimento`); the computer's clock
    // unless a test sets another.
    void setClock(std::function<QDate()> clock) { m_clock = std::move(clock); }

    void ProcessaPedidos();

    void LancaComissaoNiveis(qint64 pedido, qint64 comprador, double compraMinimaComprador, double valorLiquido,
                             const QDate& inicio, const QDate& fim, const QDate& dataMovimento, double percComissao,
                             const QString& tipo, const QString& previsao);
    // Returns the sponsor of `membro` (0 when none) with its active and minimum-purchase flags.
    qint64 BuscaSupervisor(qint64 membro, const QDate& inicio, const QDate& fim, QString& ativo, QString& compraMinima);
    // Mode "E" executes; any other mode returns the first column of the first row. A failure
    // is shown in a message box and returns "ERRO"; it never reaches the caller.
    QString ExecutaSQL(const QString& sql, const QString& modo);

    void LancaBonificacao(qint64 pedido, qint64 membro, double& maximo, double valorLiquido);

    QSqlDatabase& connection() { return con; }

private:
    bool prepareConnection();
    bool openConnection();
    // Runs `sql` on `query`; throws DatabaseError with the server's message.
    QSqlQuery& exec(QSqlQuery& query, const QString& sql);
    // Removes a member's open record (`removeOpen` returns false when that failed) and
    // inserts `record` through `insert`, as one transaction.
    void replaceOpenRecord(const std::function<bool()>& removeOpen, NamedStatement& insert,
                           const CommissionRecord& record);

    RunWindow& m_window;
    std::function<QDate()> m_clock;
    QString m_connectionName;
    QSqlDatabase con;
    QSqlQuery Query;  // the period's orders
    QSqlQuery Query1; // level table
    QSqlQuery Query2; // inserts and removals
    QSqlQuery Qaux;   // lookups and the statement runner
    NamedStatement m_levelInsert;
    NamedStatement m_bonusInsert;
};
