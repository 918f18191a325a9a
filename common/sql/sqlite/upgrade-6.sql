-- Version 5 to 6: excuses for absences (sakit, izin) from parents' SMS and the school's staff.

-- Excuses for a student's absence (jenis 'sakit' or 'izin'), one per student and day, from the
-- parent's SMS (sumber 'sms') or from the school's staff ('staf'), with the note and the moment it
-- was recorded. One for today or a past day is written into the day row at once (diterapkan 1); one
-- for a coming day waits until that day's row is made.
CREATE TABLE tizin (
    kode INTEGER PRIMARY KEY AUTOINCREMENT,
    kodeperiode INTEGER NOT NULL REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    tanggal DATE NOT NULL,
    jenis VARCHAR(10) NOT NULL CHECK (jenis IN ('sakit', 'izin')),
    ket VARCHAR(255),
    sumber VARCHAR(10) NOT NULL CHECK (sumber IN ('sms', 'staf')),
    dicatat VARCHAR(50) NOT NULL,
    diterapkan INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX tizin_siswa_hari ON tizin (kodeperiode, tanggal);
CREATE INDEX tizin_hari ON tizin (tanggal);
