// What a statement of the run is for, in the operator's words: a run that gave up waiting for
// the server says what it gave up on ("uma leitura do lote de pedidos", "uma gravação de
// comissões"). Told from the statement's own text, by the fragments that make it here.
#pragma once

#include <QString>

// "a seleção dos pedidos do período", "uma leitura do lote de pedidos", "uma gravação de
// comissões", "uma leitura dos dados de um pedido", "uma leitura dos registros abertos dos
// pedidos"; for any other statement (or none), "um comando SQL da geração".
QString statementPurpose(const QString& sql);
