-- Version 8 to 9: what the school office keeps for its monthly forms and its year.

-- A student's national number (NISN) and sex (jk: L or P), as the national roster export gives them.
ALTER TABLE tsiswa ADD COLUMN nisn VARCHAR(20);
ALTER TABLE tsiswa ADD COLUMN jk VARCHAR(1);

-- Each class's homeroom teacher (wali kelas) and his NIP, who signs the class's monthly form.
ALTER TABLE tkelas ADD COLUMN walikelas VARCHAR(150);
ALTER TABLE tkelas ADD COLUMN nipwali VARCHAR(30);

-- What the day row held before an excuse was written into it ('baru': the excuse made the row),
-- so that taking the excuse away puts the row back as it was.
ALTER TABLE tizin ADD COLUMN sebelum VARCHAR(300);

-- Holidays and days without school (mulai to selesai, both included, yyyy-MM-dd): no day sheets
-- are offered on them, no daily broadcast runs, and the monthly form counts them out.
CREATE TABLE tlibur (
    kode INTEGER PRIMARY KEY,
    mulai DATE NOT NULL,
    selesai DATE NOT NULL CHECK (selesai >= mulai),
    nama VARCHAR(150) NOT NULL
);
CREATE INDEX tlibur_mulai ON tlibur (mulai);

-- The months whose monthly form was made final (bulan yyyy-MM): their days are no longer changed
-- by the staff's excuses.
CREATE TABLE tbulanfinal (
    bulan VARCHAR(30) PRIMARY KEY,
    dibuat VARCHAR(30) NOT NULL
);
