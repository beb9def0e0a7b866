// The settings of one command run: the nine keys of ERP.INI read as the window reads them
// into its boxes, then the command line's overrides and the password from QUARVEL_SENHA.
// Every value the run needs is checked here first, so that a bad one is a usage error
// with its reason instead of a run that fails later.
#pragma once

#include "ProgramSettings.h"

#include <QDate>
#include <QMap>
#include <QString>

class CommandSettings : public SettingsBoxes {
public:
    static constexpr const char* BlankDate = "  /  /    ";

    // Reads the program's section of `path`. False with `error` set when the file cannot
    // be read or a number key is not a number.
    bool load(const QString& path, QString& error);
    // Applies the command line's keys; false with `error` set for a value that is not valid.
    bool apply(const QMap<SettingsKey, QString>& overrides, QString& error);
    // The password from QUARVEL_SENHA, when it is set, in place of SENHA.
    void takePasswordFromEnvironment();
    // False with `error` set when the run could not even try: an empty host, a port that is
    // not a whole number.
    bool validate(QString& error) const;

    QString host() const { return m_host; }
    QString database() const { return m_database; }
    QString port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString baseDateText() const { return m_baseText; }
    QDate baseDate() const { return m_base; }
    qint64 movementType() const { return m_movementType; }
    qint64 company() const { return m_company; }
    qint64 commissionUser() const { return m_commissionUser; }

    void setBoxText(SettingsKey key, const QString& text) override;
    QString boxText(SettingsKey key) const override;

private:
    void setBaseDate(const QDate& date);

    QString m_path;
    QString m_host;
    QString m_database;
    QString m_port;
    QString m_user;
    QString m_password;
    QString m_baseText = QString::fromLatin1(BlankDate);
    QDate m_base = QDate(1899, 12, 30);
    qint64 m_movementType = 0;
    qint64 m_company = 0;
    qint64 m_commissionUser = 0;
};

// The date of a base-date text as the window's date box reads it: dd/mm/yyyy with one- or
// two-digit day and month and a four-digit year, or eight digits ddmmyyyy; invalid otherwise.
QDate baseDateFromText(const QString& text);
