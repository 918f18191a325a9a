-- Version 1 to 2: the database's language, and the row count of the SMS log.
--
-- The language of an existing database is the one its stored month keys are written in: the month
-- names only English has ("December") against those only Indonesian has ("Desember"); April,
-- September and November are the same in both. Where both occur, the more frequent wins; a
-- database without month keys is Indonesian.

CREATE TABLE hadirama_setting (
    name VARCHAR(50) PRIMARY KEY,
    value VARCHAR(255) NOT NULL
);
INSERT INTO hadirama_setting (name, value)
SELECT 'language', CASE WHEN sum(english) > sum(indonesian) THEN 'en' ELSE 'id' END
FROM (SELECT CASE WHEN m IN ('January', 'February', 'March', 'May', 'June', 'July', 'August', 'October',
                             'December') THEN 1 ELSE 0 END AS english,
             CASE WHEN m IN ('Januari', 'Februari', 'Maret', 'Mei', 'Juni', 'Juli', 'Agustus', 'Oktober',
                             'Desember') THEN 1 ELSE 0 END AS indonesian
      FROM (SELECT substr(bulanthn, 1, instr(bulanthn, '-') - 1) COLLATE NOCASE AS m FROM tabsenrekap
            UNION ALL
            SELECT substr(bulanthn, 1, instr(bulanthn, '-') - 1) COLLATE NOCASE AS m FROM tabsenharian));

CREATE TABLE hadirama_rowcount (
    tablename VARCHAR(50) PRIMARY KEY,
    n INTEGER NOT NULL
);
INSERT INTO hadirama_rowcount (tablename, n) SELECT 'tisipesan', count(*) FROM tisipesan;
CREATE TRIGGER tisipesan_counted_insert AFTER INSERT ON tisipesan
BEGIN
    UPDATE hadirama_rowcount SET n = n + 1 WHERE tablename = 'tisipesan';
END;
CREATE TRIGGER tisipesan_counted_delete AFTER DELETE ON tisipesan
BEGIN
    UPDATE hadirama_rowcount SET n = n - 1 WHERE tablename = 'tisipesan';
END;
