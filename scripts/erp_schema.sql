-- ERP tables read and written by the commission generator, with the keys and
-- indexes the ERP keeps. The generator itself never creates or alters them:
-- this file builds the test and demo databases only.

CREATE TABLE grupo (
  codigo        INT NOT NULL PRIMARY KEY,
  descricao     VARCHAR(60) NOT NULL DEFAULT '',
  geracomissao  CHAR(1) NOT NULL DEFAULT 'N'
) ENGINE=InnoDB;

CREATE TABLE produto (
  codigo     INT NOT NULL PRIMARY KEY,
  descricao  VARCHAR(80) NOT NULL DEFAULT '',
  grupo      INT NULL,
  KEY idx_produto_grupo (grupo)
) ENGINE=InnoDB;

CREATE TABLE graduacao_marketing (
  codigo      INT NOT NULL PRIMARY KEY,
  descricao   VARCHAR(60) NOT NULL DEFAULT '',
  percentual  DECIMAL(9,4) NULL
) ENGINE=InnoDB;

CREATE TABLE cliente (
  codigo         INT NOT NULL PRIMARY KEY,
  razao          VARCHAR(100) NOT NULL DEFAULT '',
  cliente        INT NULL COMMENT 'sponsor (cliente.codigo); 0 or NULL at the top',
  ativo          CHAR(1) NULL DEFAULT 'S',
  compra_minima  DECIMAL(15,2) NULL DEFAULT 0,
  graduacao      INT NULL,
  KEY idx_cliente_patrocinador (cliente),
  KEY idx_cliente_graduacao (graduacao)
) ENGINE=InnoDB;

CREATE TABLE nivel_comissao (
  nivel             INT NOT NULL PRIMARY KEY,
  percentual        DECIMAL(15,4) NULL,
  comissaoporvalor  INT NOT NULL DEFAULT 0
) ENGINE=InnoDB;

CREATE TABLE pedido (
  codigo          INT NOT NULL PRIMARY KEY,
  cliente         INT NULL,
  data            DATE NULL,
  data_encerrado  DATE NULL,
  status          CHAR(1) NOT NULL DEFAULT 'A',
  perccomissao    DECIMAL(9,4) NULL,
  tipomovimento   INT NULL,
  soma            DECIMAL(15,2) NULL,
  forma_pagto     INT NULL,
  condicao        INT NULL,
  KEY idx_pedido_encerrado (status, data_encerrado),
  KEY idx_pedido_cliente (cliente, data_encerrado)
) ENGINE=InnoDB;

CREATE TABLE items_pedido (
  codigo       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  pedido       INT NOT NULL,
  produto      INT NULL,
  quantidade   DECIMAL(15,3) NOT NULL DEFAULT 1,
  total        DECIMAL(15,2) NULL,
  juroscheque  DECIMAL(15,2) NULL,
  KEY idx_items_pedido_pedido (pedido),
  KEY idx_items_pedido_produto (produto)
) ENGINE=InnoDB;

CREATE TABLE comissao_clie (
  codigo          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usuario         INT NULL,
  empresa         INT NULL,
  data            DATE NULL,
  data_movimento  DATE NULL,
  movimento       INT NULL,
  tipo            VARCHAR(20) NULL,
  cliente         INT NULL,
  valor           DOUBLE NULL,
  comissao        DOUBLE NULL,
  percentual      DOUBLE NULL,
  status          CHAR(1) NULL,
  previsao        CHAR(1) NULL,
  nivel           INT NULL,
  KEY idx_comissao_movimento (movimento, cliente, tipo, status),
  KEY idx_comissao_cliente (cliente)
) ENGINE=InnoDB;
