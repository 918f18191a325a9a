-- Version 5 to 6: excuses for absences (sakit, izin) from parents' SMS and the school's staff.

-- Excuses for a student's absence (jenis 'sakit' or 'izin'), one per student and day, from the
-- parent's SMS (sumber 'sms') or from the school's staff ('staf'), with the note and the moment it
-- was recorded. One for today or a past day is written into the day row at once (diterapkan 1); one
-- for a coming day waits until that day's row is made.
CREATE TABLE tizin (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    tanggal DATE NOT NULL,
    jenis TEXT NOT NULL CHECK (jenis IN ('sakit', 'izin')),
    ket TEXT,
    sumber TEXT NOT NULL CHECK (sumber IN ('sms', 'staf')),
    dicatat TEXT NOT NULL,
    diterapkan INTEGER NOT NULL DEFAULT 0
);
CREATE SEQUENCE tizin_kode AS INTEGER OWNED BY tizin.kode;
CREATE TRIGGER tizin_key BEFORE INSERT ON tizin FOR EACH ROW EXECUTE FUNCTION hadirama_log_key('tizin_kode');
CREATE UNIQUE INDEX tizin_siswa_hari ON tizin (kodeperiode, tanggal);
CREATE INDEX tizin_hari ON tizin (tanggal);
