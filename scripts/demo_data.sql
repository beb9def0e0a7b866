-- A small demo network: twenty members over five levels, a level table, graduations,
-- and closed orders of this month and of earlier months.

INSERT INTO grupo (codigo, descricao, geracomissao) VALUES
  (1, 'Cosméticos', 'S'), (2, 'Suplementos', 'S'), (3, 'Fretes e serviços', 'N');

INSERT INTO produto (codigo, descricao, grupo) VALUES
  (101, 'Kit inicial', 1), (102, 'Creme facial', 1), (201, 'Whey 900 g', 2), (301, 'Frete', 3);

INSERT INTO graduacao_marketing (codigo, descricao, percentual) VALUES
  (1, 'Bronze', 2), (2, 'Prata', 4), (3, 'Ouro', 6), (4, 'Diamante', 9);

-- Level 5 pays a fixed R$ 1,50 per order instead of a percentage.
INSERT INTO nivel_comissao (nivel, percentual, comissaoporvalor) VALUES
  (1, 10, 0), (2, 5, 0), (3, 3, 0), (4, 2, 0), (5, 1.50, 1);

-- codigo, razao, sponsor, ativo, compra_minima, graduacao
INSERT INTO cliente (codigo, razao, cliente, ativo, compra_minima, graduacao) VALUES
  (1,  'Ana Beatriz Souza',    0,  'S', 0,   4),
  (2,  'Bruno Carvalho',       1,  'S', 0,   3),
  (3,  'Carla Mendes',         1,  'S', 0,   3),
  (4,  'Diego Fernandes',      2,  'S', 0,   2),
  (5,  'Elaine Rocha',         2,  'N', 0,   2),
  (6,  'Fábio Lima',           3,  'S', 150, 2),
  (7,  'Gabriela Nunes',       4,  'S', 0,   1),
  (8,  'Henrique Alves',       4,  'S', 0,   1),
  (9,  'Isabela Martins',      5,  'S', 0,   1),
  (10, 'João Pedro Ribeiro',   6,  'S', 0,   NULL),
  (11, 'Karina Duarte',        7,  'S', 0,   1),
  (12, 'Lucas Teixeira',       7,  'S', 0,   NULL),
  (13, 'Mariana Castro',       8,  'S', 0,   2),
  (14, 'Nicolas Barbosa',      9,  'S', 0,   NULL),
  (15, 'Olívia Pires',         10, 'S', 0,   NULL),
  (16, 'Paulo Henrique Dias',  11, 'S', 0,   NULL),
  (17, 'Rafaela Gomes',        13, 'S', 100, NULL),
  (18, 'Sérgio Moreira',       12, 'S', 0,   NULL),
  (19, 'Tatiane Freitas',      3,  'S', 0,   1),
  (20, 'Vinícius Araújo',      19, 'S', 0,   NULL);

-- Orders closed this month (the run's default period), an open one, and earlier ones.
INSERT INTO pedido (codigo, cliente, data, data_encerrado, status, perccomissao, tipomovimento, soma) VALUES
  (1001, 16, CURDATE(), CURDATE(), 'F', 100, 1, 389.70),
  (1002, 17, CURDATE(), CURDATE(), 'F', 100, 1, 120.00),
  (1003, 15, CURDATE(), CURDATE(), 'F', 80,  1, 250.00),
  (1004, 20, CURDATE(), CURDATE(), 'F', 100, 1, 199.90),
  (1005, 14, CURDATE(), CURDATE(), 'F', 100, 1, 89.90),
  (1006, 18, CURDATE(), CURDATE(), 'F', 50,  1, 45.00),
  (1007, 12, CURDATE(), CURDATE(), 'A', 100, 1, 300.00),
  (1008, 10, CURDATE(), CURDATE(), 'F', 100, 1, 30.00),
  (901,  16, CURDATE() - INTERVAL 1 MONTH, CURDATE() - INTERVAL 1 MONTH, 'F', 100, 1, 500.00),
  (801,  20, CURDATE() - INTERVAL 2 MONTH, CURDATE() - INTERVAL 2 MONTH, 'F', 100, 1, 210.00);

INSERT INTO items_pedido (pedido, produto, quantidade, total, juroscheque) VALUES
  (1001, 101, 1, 299.90, 0), (1001, 102, 2, 89.80, 0), (1001, 301, 1, 25.00, 0),
  (1002, 201, 1, 120.00, 0),
  (1003, 102, 5, 250.00, 12.50),
  (1004, 101, 1, 199.90, 0),
  (1005, 201, 1, 89.90, 0),
  (1006, 102, 1, 45.00, 0),
  (1007, 101, 1, 300.00, 0),
  (1008, 301, 1, 30.00, 0),
  (901,  101, 1, 500.00, 0),
  (801,  201, 1, 210.00, 0);
