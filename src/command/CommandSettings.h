// The settings of one command run: every key of the settings table read from ERP.INI, then
// the command line's keys, then the password from QUARVEL_SENHA. A key's text reads by its
// row (SettingsTable.h) in the file and as an option alike, so the same text means the same
// value in both. Every value the run needs is checked here first, so that a bad one is a
// usage error with its reason instead of a run that fails later.
#pragma once

#include "database/ConnectionSettings.h"
#include "database/ServerPort.h"
#include "rules/BaseDate.h"
#include "settings/SettingReading.h"
#include "settings/SettingsKey.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The base date an option gives as "since the first day of the server's previous month", so
// that a scheduler's line needs no date.
inline constexpr const char* PreviousMonthWord = "mes-anterior";

// What to tell when a login is refused and the password as given had capitals.
QString passwordCapitalsHint();

class CommandSettings {
public:
    // Reads the program's section of `path`. False with `error` set when the file cannot
    // be read or a number key is not a number.
    bool load(const QString& path, QString& error);
    // Applies the command line's keys; false with `error` set for a text the key's row cannot
    // read, or reads only as the window's fallback (a movement type that is no number, a base
    // date that is no date).
    bool apply(const QMap<SettingsKey, QString>& overrides, QString& error);
    // What the file said that the run reads otherwise, as the window reads it: a base date
    // that is no date (the server's current month), a movement type that is no number (every
    // type). One sentence each, for the log, the report and --check; a key the command line
    // gave is not among them.
    QStringList notes() const { return m_notes.values(); }
    // The password from QUARVEL_SENHA, when it is set, in place of SENHA.
    void takePasswordFromEnvironment();
    // False with `error` set when the run could not even try: an empty host, a port that is
    // not a whole number, a company or user code outside what comissao_clie holds
    // (settingRefusal()), a connection that must not be tried (connectionRefusal(): a port
    // outside 1 to 65535, an empty database, a NUL byte, a CA file that cannot be used).
    bool validate(QString& error) const;

    QString host() const { return text(SettingsKey::Host); }
    QString database() const { return text(SettingsKey::Banco); }
    ServerPort port() const;
    QString user() const { return text(SettingsKey::Usuario); }
    QString password() const { return text(SettingsKey::Senha); }
    // The password as given (SENHA or QUARVEL_SENHA) had capitals, which password() holds in
    // lower case, as the window's box does: a login it refuses is most likely that.
    bool passwordHadCapitals() const { return m_passwordHadCapitals; }
    BaseDate baseDate() const;
    qint64 movementType() const { return number(SettingsKey::TipoMovimento); }
    qint64 company() const { return number(SettingsKey::Empresa); }
    qint64 commissionUser() const { return number(SettingsKey::UsuarioComissao); }
    NetworkSettings network() const;
    // The whole connection of the run and of --check.
    ConnectionSettings connection() const;

    // The value a key holds now; for the tests of the table.
    SettingValue value(SettingsKey key) const { return m_values.value(key); }

private:
    QString text(SettingsKey key) const;
    qint64 number(SettingsKey key) const;

    QString m_path;
    QMap<SettingsKey, SettingValue> m_values;
    QMap<SettingsKey, QString> m_notes;
    bool m_previousMonth = false; // --data-base mes-anterior
    bool m_passwordHadCapitals = false;
};
