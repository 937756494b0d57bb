-- Test card products. The first character of a card's QR text is the product
-- type. The two cards carry the same twelve items in different patch orders:
-- patch 1 is the patch at the first position of the card layout.
PRAGMA foreign_keys = ON;
BEGIN;
INSERT INTO SysProduct (id, type, description) VALUES
  (1, 'A', 'Kelvura 尿液分析试纸卡 12项 A型'),
  (2, 'B', 'Kelvura 尿液分析试纸卡 12项 B型');

INSERT INTO SysProductDetect (product_id, item_id1, item_id2, item_id3, item_id4, item_id5, item_id6,
                              item_id7, item_id8, item_id9, item_id10, item_id11, item_id12) VALUES
-- A: 白细胞 亚硝酸盐 尿胆原 蛋白质 酸碱度 潜血 比重 酮体 胆红素 葡萄糖 维生素C 微量白蛋白
  (1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),
-- B: 葡萄糖 胆红素 酮体 比重 潜血 酸碱度 蛋白质 尿胆原 亚硝酸盐 白细胞 维生素C 微量白蛋白
  (2, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 11, 12);
COMMIT;
