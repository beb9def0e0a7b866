-- The same ERP tables as erp_schema.sql, kept the way the Brazilian ERPs on MySQL/MariaDB
-- that the generator runs beside keep them: utf8mb4 tables, money in DECIMAL(15,2),
-- percentages in DECIMAL(7,4), and a comissao_clie with the ERP's own columns and triggers:
--   - historico and data_inclusao, NOT NULL without a default, that a BEFORE INSERT trigger
--     fills (the generator never names them; MariaDB refuses an INSERT ... SELECT that
--     leaves such a column out, before the trigger runs, and lets an INSERT ... VALUES by);
--   - an audit table written by AFTER INSERT/UPDATE/DELETE triggers;
--   - a BEFORE DELETE trigger that refuses to remove a closed ("F") record, which the
--     generator never does, so it fires in no passing run.
-- The keys and indexes are erp_schema.sql's. The tests load it with QUARVEL_TEST_SCHEMA_FILE
-- (tests/CMakeLists.txt). Each statement ends with ";" at the end of a line and no line inside
-- a statement does, as the tests' script splitter reads it: a trigger's body is one statement,
-- or a BEGIN ... END on one line.

CREATE TABLE grupo (
  codigo        INT NOT NULL PRIMARY KEY,
  descricao     VARCHAR(60) NOT NULL DEFAULT '',
  geracomissao  CHAR(1) NOT NULL DEFAULT 'N'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE produto (
  codigo     INT NOT NULL PRIMARY KEY,
  descricao  VARCHAR(80) NOT NULL DEFAULT '',
  grupo      INT NULL,
  KEY idx_produto_grupo (grupo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE graduacao_marketing (
  codigo      INT NOT NULL PRIMARY KEY,
  descricao   VARCHAR(60) NOT NULL DEFAULT '',
  percentual  DECIMAL(7,4) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE cliente (
  codigo         INT NOT NULL PRIMARY KEY,
  razao          VARCHAR(100) NOT NULL DEFAULT '',
  cliente        INT NULL COMMENT 'patrocinador (cliente.codigo); 0 ou NULL no topo',
  ativo          CHAR(1) NULL DEFAULT 'S',
  compra_minima  DECIMAL(15,2) NULL DEFAULT 0,
  graduacao      INT NULL,
  KEY idx_cliente_patrocinador (cliente),
  KEY idx_cliente_graduacao (graduacao)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE nivel_comissao (
  nivel             INT NOT NULL PRIMARY KEY,
  percentual        DECIMAL(7,4) NULL,
  comissaoporvalor  INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE pedido (
  codigo          INT NOT NULL PRIMARY KEY,
  cliente         INT NULL,
  data            DATE NULL,
  data_encerrado  DATE NULL,
  status          CHAR(1) NOT NULL DEFAULT 'A',
  perccomissao    DECIMAL(7,4) NULL,
  tipomovimento   INT NULL,
  soma            DECIMAL(15,2) NULL,
  forma_pagto     INT NULL,
  condicao        INT NULL,
  KEY idx_pedido_encerrado (status, data_encerrado),
  KEY idx_pedido_cliente (cliente, data_encerrado)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE items_pedido (
  codigo       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  pedido       INT NOT NULL,
  produto      INT NULL,
  quantidade   DECIMAL(15,3) NOT NULL DEFAULT 1,
  total        DECIMAL(15,2) NULL,
  juroscheque  DECIMAL(15,2) NULL,
  KEY idx_items_pedido_pedido (pedido),
  KEY idx_items_pedido_produto (produto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE comissao_clie (
  codigo          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usuario         INT NULL,
  empresa         INT NULL,
  data            DATE NULL,
  data_movimento  DATE NULL,
  movimento       INT NULL,
  tipo            VARCHAR(20) NULL,
  cliente         INT NULL,
  valor           DECIMAL(15,2) NULL,
  comissao        DECIMAL(15,2) NULL,
  percentual      DECIMAL(7,4) NULL,
  status          CHAR(1) NULL,
  previsao        CHAR(1) NULL,
  nivel           INT NULL,
  historico       VARCHAR(255) NOT NULL,
  data_inclusao   DATETIME NOT NULL,
  KEY idx_comissao_movimento (movimento, cliente, tipo, status),
  KEY idx_comissao_cliente (cliente)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Who changed a commission record, and how; the ERP's own screens read it. Its text is wider
-- than comissao_clie's, so that no audit row refuses a value the table took (a test widens
-- comissao_clie.tipo to store odd texts whole).
CREATE TABLE comissao_clie_auditoria (
  codigo         INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  operacao       CHAR(1) NOT NULL COMMENT 'I inclusão, A alteração, E exclusão',
  comissao_clie  INT NOT NULL,
  movimento      INT NULL,
  cliente        INT NULL,
  tipo           VARCHAR(255) NULL,
  status_antes   CHAR(1) NULL,
  status_depois  CHAR(1) NULL,
  comissao_antes   DECIMAL(15,2) NULL,
  comissao_depois  DECIMAL(15,2) NULL,
  usuario_banco  VARCHAR(160) NOT NULL,
  momento        DATETIME NOT NULL,
  KEY idx_auditoria_registro (comissao_clie)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TRIGGER comissao_clie_bi BEFORE INSERT ON comissao_clie FOR EACH ROW
  SET NEW.historico = CONCAT('Comissão ', COALESCE(NEW.tipo, ''), ' do pedido ', COALESCE(NEW.movimento, '')),
      NEW.data_inclusao = NOW();

CREATE TRIGGER comissao_clie_ai AFTER INSERT ON comissao_clie FOR EACH ROW
  INSERT INTO comissao_clie_auditoria (operacao, comissao_clie, movimento, cliente, tipo, status_depois,
                                       comissao_depois, usuario_banco, momento)
  VALUES ('I', NEW.codigo, NEW.movimento, NEW.cliente, NEW.tipo, NEW.status, NEW.comissao, USER(), NOW());

CREATE TRIGGER comissao_clie_au AFTER UPDATE ON comissao_clie FOR EACH ROW
  INSERT INTO comissao_clie_auditoria (operacao, comissao_clie, movimento, cliente, tipo, status_antes,
                                       status_depois, comissao_antes, comissao_depois, usuario_banco, momento)
  VALUES ('A', NEW.codigo, NEW.movimento, NEW.cliente, NEW.tipo, OLD.status, NEW.status, OLD.comissao,
          NEW.comissao, USER(), NOW());

CREATE TRIGGER comissao_clie_bd BEFORE DELETE ON comissao_clie FOR EACH ROW
  BEGIN IF OLD.status = 'F' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Comissão fechada não pode ser excluída'; END IF; END;

CREATE TRIGGER comissao_clie_ad AFTER DELETE ON comissao_clie FOR EACH ROW
  INSERT INTO comissao_clie_auditoria (operacao, comissao_clie, movimento, cliente, tipo, status_antes,
                                       comissao_antes, usuario_banco, momento)
  VALUES ('E', OLD.codigo, OLD.movimento, OLD.cliente, OLD.tipo, OLD.status, OLD.comissao, USER(), NOW());
