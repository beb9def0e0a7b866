// The keys of the program's section of ERP.INI, by name in the code; each is one row of the
// settings table (SettingsTable.h), which holds its key name, default and reading.
#pragma once

enum class SettingsKey {
    Host,
    Banco,
    Porta,
    Usuario,
    Senha,
    Empresa,
    UsuarioComissao,
    Database,
    TipoMovimento,
    Ssl,
    SslCa,
    SslVerificarNome,
    TempoLimite,
};
