-- Version 2 to 3: what the SMS centre needs so that no SMS is lost or answered twice.
--
-- tisipesan.waktusms is the modem's own timestamp of a received SMS; with the sender's number and
-- the text it recognises an SMS the modem delivers a second time (it stays on the modem until it is
-- logged). tsmskeluar records every SMS the centre sends, before it goes to the modem and with the
-- modem's result after: a reply that a crash kept from going out is found there and sent later.

ALTER TABLE tisipesan ADD COLUMN waktusms VARCHAR(50);
CREATE INDEX tisipesan_identitas ON tisipesan (nohp, waktusms);

CREATE TABLE tsmskeluar (
    kode INTEGER PRIMARY KEY AUTOINCREMENT,
    tgl DATE NOT NULL,
    jam VARCHAR(50) NOT NULL,
    nohp VARCHAR(50) NOT NULL,
    pesan TEXT NOT NULL,
    jenis VARCHAR(20) NOT NULL,
    kodeisipesan INTEGER REFERENCES tisipesan (kode),
    hasil INTEGER
);
CREATE INDEX tsmskeluar_belum ON tsmskeluar (hasil) WHERE hasil IS NULL;
CREATE INDEX tsmskeluar_isipesan ON tsmskeluar (kodeisipesan);
INSERT INTO hadirama_rowcount (tablename, n) SELECT 'tsmskeluar', count(*) FROM tsmskeluar;
CREATE TRIGGER tsmskeluar_counted_insert AFTER INSERT ON tsmskeluar
BEGIN
    UPDATE hadirama_rowcount SET n = n + 1 WHERE tablename = 'tsmskeluar';
END;
CREATE TRIGGER tsmskeluar_counted_delete AFTER DELETE ON tsmskeluar
BEGIN
    UPDATE hadirama_rowcount SET n = n - 1 WHERE tablename = 'tsmskeluar';
END;

-- The monthly keyword ("REKAP " and the student number) is looked up through an index on that
-- expression. The planner is told what it cannot know of an empty database: a month key names a
-- whole school's recap rows, a keyword one student. (A later ANALYZE replaces these figures with
-- measured ones, which say the same.)
CREATE INDEX tsiswa_kuncirekap ON tsiswa (('REKAP ' || noinduk) COLLATE NOCASE);
ANALYZE sqlite_schema;
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('tabsenrekap', 'tabsenrekap_bulan', '10000 1000'),
                                                 ('tsiswa', 'tsiswa_kuncirekap', '10000 1');
