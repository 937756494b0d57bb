-- Kelvura_core.db: the detection database shipped in the application package.
--
-- Seed tables (read only at run time): SysProvince, SysCity, SysProduct,
-- SysProductDetect, SysDetectItem, DetectItemStandard.
-- Written at run time (empty in the package): Detect, DetectItemValue, News.
--
-- The application never creates, alters or drops a table; everything it needs
-- is here. The seed files that follow run with foreign keys on, so a row that
-- names a missing province, product or item stops the build.

PRAGMA foreign_keys = ON;

-- Provinces, municipalities, autonomous regions and special administrative
-- regions; ids follow the national division codes (two leading digits).
CREATE TABLE SysProvince (
  id        INTEGER PRIMARY KEY,
  province  TEXT NOT NULL
);

-- Prefecture-level cities (and their equals) of each province; city_id follows
-- the four leading digits of the division code.
CREATE TABLE SysCity (
  city_id      INTEGER PRIMARY KEY,
  city         TEXT NOT NULL,
  province_id  INTEGER NOT NULL REFERENCES SysProvince(id)
);
-- "SELECT * FROM SysCity WHERE province_id=?": the city list of one province.
-- The index holds (province_id, city_id), so the rows still come in city_id order.
CREATE INDEX SysCity_province ON SysCity(province_id);

-- Test card products; the first character of a card's QR text is the type.
CREATE TABLE SysProduct (
  id           INTEGER PRIMARY KEY,
  type         TEXT NOT NULL UNIQUE CHECK (length(type) = 1),
  description  TEXT NOT NULL
);

-- The test item of each of the twelve patches of a product, patch 1 to 12.
CREATE TABLE SysProductDetect (
  product_id  INTEGER PRIMARY KEY REFERENCES SysProduct(id),
  item_id1    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id2    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id3    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id4    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id5    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id6    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id7    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id8    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id9    INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id10   INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id11   INTEGER NOT NULL REFERENCES SysDetectItem(id),
  item_id12   INTEGER NOT NULL REFERENCES SysDetectItem(id)
);

-- The test items of the card with the texts shown with a result.
CREATE TABLE SysDetectItem (
  id              INTEGER PRIMARY KEY,
  item            TEXT NOT NULL UNIQUE,
  item_hint       TEXT,
  reaction        TEXT,
  standard_range  TEXT,
  unit            TEXT,
  department      TEXT,
  disease_id      INTEGER,
  disease_full    TEXT
);

-- The standard colours of each item as printed on the colour chart, from
-- normal to most severe in id order. The colour search reads them in table
-- order (a tie goes to the later one), so ids rise with severity within an item.
CREATE TABLE DetectItemStandard (
  id          INTEGER PRIMARY KEY,
  item_id     INTEGER NOT NULL REFERENCES SysDetectItem(id),
  standard_r  INTEGER NOT NULL CHECK (standard_r BETWEEN 0 AND 255),
  standard_g  INTEGER NOT NULL CHECK (standard_g BETWEEN 0 AND 255),
  standard_b  INTEGER NOT NULL CHECK (standard_b BETWEEN 0 AND 255),
  score       INTEGER NOT NULL CHECK (score BETWEEN 0 AND 100),
  quantify    TEXT NOT NULL,
  determine   TEXT NOT NULL CHECK (determine IN ('正常', '轻症', '中症', '重症'))
);
-- "select * from DetectItemStandard where item_id=?": the standards of one item,
-- once per patch of every scan. The index holds (item_id, id), so the rows come
-- in id order, the order the colour search relies on.
CREATE INDEX DetectItemStandard_item ON DetectItemStandard(item_id);

-- One measured patch of a detection.
CREATE TABLE DetectItemValue (
  id           INTEGER PRIMARY KEY,
  standard_id  INTEGER,
  value_r      INTEGER,
  value_g      INTEGER,
  value_b      INTEGER,
  spot         INTEGER
);

-- One detection; value_id1 to value_id12 name its DetectItemValue rows in
-- patch order. AUTOINCREMENT: an id is never given out twice, also after the
-- newest detection was deleted, so among detections of the same date the
-- newest-first order and its paging stay right. upload_refusal: why a detection
-- is never sent (upload_flag 2), in the words the user reads.
CREATE TABLE Detect (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id           INTEGER,
  home_id           INTEGER,
  detect_date       TEXT,
  detect_age_month  INTEGER,
  qrcode            TEXT,
  product_id        INTEGER,
  detail            TEXT,
  value_id1         INTEGER,
  value_id2         INTEGER,
  value_id3         INTEGER,
  value_id4         INTEGER,
  value_id5         INTEGER,
  value_id6         INTEGER,
  value_id7         INTEGER,
  value_id8         INTEGER,
  value_id9         INTEGER,
  value_id10        INTEGER,
  value_id11        INTEGER,
  value_id12        INTEGER,
  qualified         INTEGER,
  score             INTEGER,
  upload_flag       INTEGER,
  upload_refusal    TEXT
);
-- "SELECT * FROM Detect WHERE user_id = ? AND upload_flag = ? ORDER BY id DESC
-- LIMIT ?" (the uploads still to send): a backward walk of the user's ids; no
-- sort and no scan of other users' rows.
CREATE INDEX Detect_user_id ON Detect(user_id, id);
-- The user's detections newest first, "WHERE user_id = ? ORDER BY detect_date
-- DESC, id DESC LIMIT ?", and its next page after a given date and id: a
-- backward walk of LIMIT entries from the user's newest date; no sort.
CREATE INDEX Detect_user_date ON Detect(user_id, detect_date, id);
-- "WHERE qrcode=?" (is this card stored?) and "WHERE user_id=? AND qrcode=?"
-- (skip a server record this user already has): one seek each.
CREATE INDEX Detect_qrcode ON Detect(qrcode, user_id);

-- The cards whose detections the user deleted on this phone, by account: the
-- history synchronisation does not store them again.
CREATE TABLE DeletedDetection (
  user_id  INTEGER NOT NULL,
  qrcode   TEXT NOT NULL,
  PRIMARY KEY (user_id, qrcode)
);

-- Cache of news and knowledge articles, at most ten per list (type).
CREATE TABLE News (
  id            INTEGER PRIMARY KEY,
  title         TEXT,
  img_url       TEXT,
  type          INTEGER,
  content       TEXT,
  publish_date  TEXT
);
