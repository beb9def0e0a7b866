// The statements of the level commissions and the graduation bonus, built from fixed
// fragments. Codes are written in decimal, dates as 'yyyy-mm-dd'.
#pragma once

#include <QDate>
#include <QString>

QString levelTableStatement();
// The buyer's minimum purchase and what the buyer bought, closed within the period.
QString buyerStatement(qint64 comprador, const QDate& inicio, const QDate& fim);
// The sponsor of `membro`, with what the sponsor bought, closed within the period.
QString sponsorStatement(qint64 membro, const QDate& inicio, const QDate& fim);
// A closed record of the kind for the company, order and member (any row means one exists).
QString closedRecordCheck(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo);
// The removals of open records (openRecordsRemoval()).
QString openRecordRemoval(qint64 empresa, qint64 movimento, qint64 cliente, const QString& tipo);
// The inserts' columns and parameters are those of commissionColumns(), in the order the ERP's
// other programs write them. Each writes its record only where closedRecordLock(), run before
// it in the write's transaction, found no closed record (closedRecordGuard(found)); without
// `found`, closedRecordsFound().
QString levelInsertStatement(const QString& found);
QString levelInsertStatement();

QString bonusMemberStatement(qint64 membro);
// Open bonuses of the order and member, whatever their company.
QString openBonusRemoval(qint64 movimento, qint64 cliente);
// The closed bonuses of the order and member, whatever their company, counted. It names only
// the key's columns (movimento, cliente, tipo, status), so a user granted those alone may run.
QString closedBonusCheck(qint64 movimento, qint64 cliente);
QString bonusInsertStatement(const QString& found);
QString bonusInsertStatement();

// Open records of both kinds for the orders `movimentos`, with the columns of a record
// (commissionColumns(), in their order).
QString openRecordsOfOrders(const QList<qint64>& movimentos);

// The names (razao) of the clients `codigos`: read for an explanation only, never by a run.
QString clientNamesStatement(const QList<qint64>& codigos);
