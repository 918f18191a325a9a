-- Version 8 to 9: what the school office keeps for its monthly forms and its year.

-- A student's national number (NISN) and sex (jk: L or P), as the national roster export gives them.
ALTER TABLE tsiswa ADD COLUMN nisn TEXT;
ALTER TABLE tsiswa ADD COLUMN jk TEXT;

-- Each class's homeroom teacher (wali kelas) and his NIP, who signs the class's monthly form.
ALTER TABLE tkelas ADD COLUMN walikelas TEXT;
ALTER TABLE tkelas ADD COLUMN nipwali TEXT;

-- What the day row held before an excuse was written into it ('baru': the excuse made the row),
-- so that taking the excuse away puts the row back as it was.
ALTER TABLE tizin ADD COLUMN sebelum TEXT;

-- Holidays and days without school (mulai to selesai, both included, yyyy-MM-dd): no day sheets
-- are offered on them, no daily broadcast runs, and the monthly form counts them out.
CREATE TABLE tlibur (
    kode INTEGER PRIMARY KEY,
    mulai DATE NOT NULL,
    selesai DATE NOT NULL CHECK (selesai >= mulai),
    nama TEXT NOT NULL
);
CREATE TRIGGER tlibur_key BEFORE INSERT ON tlibur FOR EACH ROW WHEN (NEW.kode IS NULL)
    EXECUTE FUNCTION hadirama_next_key('kode');
CREATE INDEX tlibur_mulai ON tlibur (mulai);

-- The months whose monthly form was made final (bulan yyyy-MM): their days are no longer changed
-- by the staff's excuses.
CREATE TABLE tbulanfinal (
    bulan TEXT PRIMARY KEY,
    dibuat TEXT NOT NULL
);
