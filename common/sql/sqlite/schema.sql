-- Hadirama attendance database, SQLite dialect: the current layout (version 11). A database of an
-- older version is brought here by the upgrade-<n>.sql steps beside this file.
--
-- The station and the SMS centre write only tabsenharian, tabsenrekap and tisipesan; students,
-- classes, school years and enrolments live in the t* tables below and are kept by hadirama-admin.
-- The programs read them through the three views.
--
-- Text columns compare without regard to letter case (COLLATE NOCASE; LIKE is case-blind already),
-- as parents and operators type numbers and keywords in any case.
--
-- Decisions taken here:
-- * qrdaftarsiswa lists the enrolments of the current school year only (the year named by the row
--   kode = 1 of tsthnpelajaran), ordered by class, then name, then student number. A student who
--   left keeps his rows of earlier years, but is no longer marked, searched or given sheets.
-- * The keyword column pesan: the student number asks for today's arrival (qrabsenharian); the
--   text "REKAP " followed by the number asks for the month's totals (QRHitungRekap). The two never
--   collide, so the daily lookup, which is tried first, cannot hide the monthly one.
-- * qrabsenharian lists the most recent day first (the day sheet's date, newest first; within a
--   day by class and name), so a day's list and its broadcast run class by class, names A to Z.
--   The keyword reply looks up today's row only: an earlier day never answers "today's arrival".
-- * qrdaftarsiswa shows each parent's number in its canonical form too (hpkanonik): blanks and
--   ( ) . - dropped, then every leading +, 0, 6 and 2, so 0812-3000-0000, 81230000000, 6281230000000
--   and +62 812 3000 0000 all read 81230000000. A sender is found by that form through an index on
--   the same expression; the number as the school typed it is never rewritten.
-- * qrabsenharian also shows issms: 1 once the day's arrival notice went to the parent.
-- * QRHitungRekap: totalabsen counts the day columns t1..t31 that hold 1; sakit, izin and alpha
--   sum the student's day rows of that month.
-- * The database has a language (hadirama_setting 'language': 'id' Indonesian, 'en' English). The
--   month names of the month keys, the time separator of arrival and receipt times ("07.15.32" in
--   Indonesian, "07:15:32" in English) and the decimal separator of the SMS totals are the
--   database's, whatever the settings of the machine that writes them, so every program on one
--   database writes and finds the same texts.
-- * hadirama_rowcount keeps the number of rows of the logs that grow for years, so a grid over a
--   whole log learns its length without counting.

CREATE TABLE hadirama_schema (
    version INTEGER NOT NULL
);

CREATE TABLE hadirama_setting (
    name VARCHAR(50) PRIMARY KEY,
    value VARCHAR(255) NOT NULL
);
INSERT INTO hadirama_setting (name, value) VALUES ('language', 'id');

CREATE TABLE hadirama_rowcount (
    tablename VARCHAR(50) PRIMARY KEY,
    n INTEGER NOT NULL
);

-- School years, e.g. "2026/2027".
CREATE TABLE tthnpelajaran (
    kodethnpelajaran INTEGER PRIMARY KEY,
    namathnpelajaran VARCHAR(50) COLLATE NOCASE NOT NULL UNIQUE
);

-- The current school year: the programs read the row kode = 1.
CREATE TABLE tsthnpelajaran (
    kode INTEGER PRIMARY KEY,
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran)
);

CREATE TABLE tkelas (
    kodekelas INTEGER PRIMARY KEY,
    namakelas VARCHAR(100) COLLATE NOCASE NOT NULL UNIQUE,
    walikelas VARCHAR(150),
    nipwali VARCHAR(30)
);

-- Students. noinduk is what is typed or scanned at the gate.
CREATE TABLE tsiswa (
    kodesiswa INTEGER PRIMARY KEY,
    noinduk VARCHAR(50) COLLATE NOCASE NOT NULL,
    nama VARCHAR(150) COLLATE NOCASE NOT NULL,
    hpsms VARCHAR(50) COLLATE NOCASE,
    photo_masuk BLOB,
    nisn VARCHAR(20),
    jk VARCHAR(1)
);
CREATE INDEX tsiswa_noinduk ON tsiswa (noinduk);
CREATE INDEX tsiswa_hpsms ON tsiswa (hpsms);
-- the students' list read for the sheets without their photos
CREATE INDEX tsiswa_daftar ON tsiswa (kodesiswa, noinduk, nama);
-- the parent's number in its canonical form (qrdaftarsiswa.hpkanonik), the sender lookup's index
CREATE INDEX tsiswa_hpkanonik ON tsiswa (ltrim(replace(replace(replace(replace(replace(hpsms, ' ', ''), '-', ''), '.', ''), '(', ''), ')', ''), '+062'));

-- Enrolments: a student in a class for a school year. kodeperiode is what the attendance tables
-- store as "the student"; it is never 0.
CREATE TABLE tperiode (
    kodeperiode INTEGER PRIMARY KEY CHECK (kodeperiode > 0),
    kodesiswa INTEGER NOT NULL REFERENCES tsiswa (kodesiswa),
    kodekelas INTEGER NOT NULL REFERENCES tkelas (kodekelas),
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran),
    UNIQUE (kodesiswa, kodethnpelajaran)
);
-- No index on kodethnpelajaran alone: the planner would then walk the whole year's enrolments for
-- every lookup by student number instead of taking tsiswa_noinduk and the unique pair above.
-- A class's enrolments of a year, for the web page's class of the day.
CREATE INDEX tperiode_kelas ON tperiode (kodekelas, kodethnpelajaran);

-- A student's joining and leaving within a school year's enrolment: masuk, the day he joined
-- (NULL: from the year's start); keluar, the day he left (mutasi keluar: from that day he is off
-- the roll, the forms and the lists; his rows stay), with the reason given.
CREATE TABLE tmutasi (
    kodeperiode INTEGER PRIMARY KEY REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    masuk DATE,
    keluar DATE,
    alasankeluar VARCHAR(255)
);

-- The day sheet: one row per student and day. tanggal is the calendar date of the row (yyyy-MM-dd),
-- written with tgl and bulanthn when the row is created; it orders the days across months.
CREATE TABLE tabsenharian (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL,
    tgl INTEGER NOT NULL CHECK (tgl BETWEEN 1 AND 31),
    bulanthn VARCHAR(255) COLLATE NOCASE NOT NULL,
    tanggal DATE,
    jam_masuk VARCHAR(50),
    jam_keluar VARCHAR(50),
    masuk INTEGER,
    izin INTEGER,
    sakit INTEGER,
    alpha INTEGER,
    ket VARCHAR(255),
    issms BOOLEAN
);
CREATE UNIQUE INDEX tabsenharian_siswa_hari ON tabsenharian (kodeperiode, bulanthn, tgl);
CREATE INDEX tabsenharian_hari ON tabsenharian (bulanthn, tgl);
CREATE INDEX tabsenharian_tanggal ON tabsenharian (tanggal);

-- The month sheet: one row per student and month; t<day> = 1 when the student was marked that day.
CREATE TABLE tabsenrekap (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL,
    bulanthn VARCHAR(255) COLLATE NOCASE NOT NULL,
    t1 INTEGER, t2 INTEGER, t3 INTEGER, t4 INTEGER, t5 INTEGER, t6 INTEGER, t7 INTEGER, t8 INTEGER,
    t9 INTEGER, t10 INTEGER, t11 INTEGER, t12 INTEGER, t13 INTEGER, t14 INTEGER, t15 INTEGER,
    t16 INTEGER, t17 INTEGER, t18 INTEGER, t19 INTEGER, t20 INTEGER, t21 INTEGER, t22 INTEGER,
    t23 INTEGER, t24 INTEGER, t25 INTEGER, t26 INTEGER, t27 INTEGER, t28 INTEGER, t29 INTEGER,
    t30 INTEGER, t31 INTEGER
);
CREATE UNIQUE INDEX tabsenrekap_siswa_bulan ON tabsenrekap (kodeperiode, bulanthn);
CREATE INDEX tabsenrekap_bulan ON tabsenrekap (bulanthn);

-- The log of incoming SMS; kode fills itself. waktusms is the modem's own timestamp of the SMS,
-- lokasimodem where the modem kept it ("folder:location"): with the sender's number and the text
-- they recognise an SMS the modem delivers a second time (the same message at the same place). Two
-- SMS alike in all but their place are two SMS, a parent pressing send twice.
CREATE TABLE tisipesan (
    kode INTEGER PRIMARY KEY AUTOINCREMENT,
    tgl DATE,
    jam VARCHAR(50),
    nohp VARCHAR(50) COLLATE NOCASE,
    pesan VARCHAR(200) COLLATE NOCASE,
    waktusms VARCHAR(50),
    lokasimodem VARCHAR(20)
);
CREATE INDEX tisipesan_identitas ON tisipesan (nohp, waktusms);
CREATE INDEX tisipesan_tgl ON tisipesan (tgl);
INSERT INTO hadirama_rowcount (tablename, n) VALUES ('tisipesan', 0);
CREATE TRIGGER tisipesan_counted_insert AFTER INSERT ON tisipesan
BEGIN
    UPDATE hadirama_rowcount SET n = n + 1 WHERE tablename = 'tisipesan';
END;
CREATE TRIGGER tisipesan_counted_delete AFTER DELETE ON tisipesan
BEGIN
    UPDATE hadirama_rowcount SET n = n - 1 WHERE tablename = 'tisipesan';
END;

CREATE VIEW qrdaftarsiswa AS
SELECT p.kodeperiode AS kodeperiode,
       p.kodethnpelajaran AS kodethnpelajaran,
       s.noinduk AS noinduk,
       s.nama AS nama,
       k.namakelas AS kelas,
       s.hpsms AS hpsms,
       s.photo_masuk AS photo_masuk,
       ltrim(replace(replace(replace(replace(replace(s.hpsms, ' ', ''), '-', ''), '.', ''), '(', ''), ')', ''), '+062') AS hpkanonik
FROM tperiode p
JOIN tsiswa s ON s.kodesiswa = p.kodesiswa
JOIN tkelas k ON k.kodekelas = p.kodekelas
WHERE p.kodethnpelajaran = (SELECT c.kodethnpelajaran FROM tsthnpelajaran c WHERE c.kode = 1)
  AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE m.kodeperiode = p.kodeperiode AND m.keluar <= date('now', 'localtime'))
ORDER BY k.namakelas, s.nama, s.noinduk;

CREATE VIEW qrabsenharian AS
SELECT h.kode AS kode,
       s.noinduk AS noinduk,
       s.nama AS nama,
       k.namakelas AS skelas,
       h.tgl AS tgl,
       h.bulanthn AS bulanthn,
       s.hpsms AS hpsms,
       h.jam_masuk AS jam_masuk,
       h.jam_keluar AS jam_keluar,
       h.masuk AS masuk,
       h.sakit AS sakit,
       h.izin AS izin,
       h.alpha AS alpha,
       s.noinduk AS pesan,
       h.issms AS issms
FROM tabsenharian h
JOIN tperiode p ON p.kodeperiode = h.kodeperiode
JOIN tsiswa s ON s.kodesiswa = p.kodesiswa
JOIN tkelas k ON k.kodekelas = p.kodekelas
ORDER BY h.tanggal DESC, k.namakelas, s.nama, h.kode DESC;

CREATE VIEW QRHitungRekap AS
SELECT s.noinduk AS noinduk,
       s.nama AS nama,
       k.namakelas AS skelas,
       s.hpsms AS hpsms,
       (CASE WHEN r.t1 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t2 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t3 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t4 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t5 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t6 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t7 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t8 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t9 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t10 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t11 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t12 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t13 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t14 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t15 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t16 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t17 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t18 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t19 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t20 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t21 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t22 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t23 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t24 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t25 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t26 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t27 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t28 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t29 = 1 THEN 1 ELSE 0 END + CASE WHEN r.t30 = 1 THEN 1 ELSE 0 END
        + CASE WHEN r.t31 = 1 THEN 1 ELSE 0 END) AS totalabsen,
       CAST(COALESCE((SELECT SUM(h.sakit) FROM tabsenharian h
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS REAL) AS sakit,
       CAST(COALESCE((SELECT SUM(h.izin) FROM tabsenharian h
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS REAL) AS izin,
       CAST(COALESCE((SELECT SUM(h.alpha) FROM tabsenharian h
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS REAL) AS alpha,
       r.bulanthn AS bulanthn,
       ('REKAP ' || s.noinduk) COLLATE NOCASE AS pesan
FROM tabsenrekap r
JOIN tperiode p ON p.kodeperiode = r.kodeperiode
JOIN tsiswa s ON s.kodesiswa = p.kodesiswa
JOIN tkelas k ON k.kodekelas = p.kodekelas
ORDER BY k.namakelas, s.nama;

-- Every SMS the SMS centre sends (jenis: 'balasan' a keyword reply, 'harian' a daily notice,
-- 'rekap' a monthly summary), recorded before it goes to the modem; hasil is the modem's result,
-- NULL until the modem has answered (-9: never sent, its day was over). kodeisipesan names the
-- incoming SMS a reply answers; percobaan counts the modem's tries of it; noinduk names the
-- student a notice or summary is about, so a broadcast run again skips those who had theirs.
CREATE TABLE tsmskeluar (
    kode INTEGER PRIMARY KEY AUTOINCREMENT,
    tgl DATE NOT NULL,
    jam VARCHAR(50) NOT NULL,
    nohp VARCHAR(50) NOT NULL,
    pesan TEXT NOT NULL,
    jenis VARCHAR(20) NOT NULL,
    kodeisipesan INTEGER REFERENCES tisipesan (kode),
    hasil INTEGER,
    percobaan INTEGER,
    noinduk VARCHAR(50),
    status VARCHAR(20) NOT NULL DEFAULT 'menunggu',
    prioritas INTEGER NOT NULL DEFAULT 3,
    jadwal VARCHAR(30),
    modem VARCHAR(50),
    referensi INTEGER,
    waktukirim VARCHAR(30),
    waktulaporan VARCHAR(30),
    mulai VARCHAR(30),
    kabar VARCHAR(10),
    keterangan VARCHAR(255),
    referensibagian VARCHAR(255),
    laporanbagian VARCHAR(255)
);
CREATE INDEX tsmskeluar_belum ON tsmskeluar (hasil) WHERE hasil IS NULL;
CREATE INDEX tsmskeluar_tgl ON tsmskeluar (tgl);
CREATE INDEX tsmskeluar_isipesan ON tsmskeluar (kodeisipesan);
CREATE INDEX tsmskeluar_antrian ON tsmskeluar (prioritas, kode) WHERE status = 'menunggu';
CREATE INDEX tsmskeluar_referensi ON tsmskeluar (referensi) WHERE referensi IS NOT NULL;
CREATE INDEX tsmskeluar_siswa ON tsmskeluar (noinduk, tgl) WHERE noinduk IS NOT NULL;
INSERT INTO hadirama_rowcount (tablename, n) VALUES ('tsmskeluar', 0);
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

-- Excuses for a student's absence (jenis 'sakit' or 'izin'), one per student and day, from the
-- parent's SMS (sumber 'sms') or from the school's staff ('staf'), with the note and the moment it
-- was recorded. One for today or a past day is written into the day row at once (diterapkan 1); one
-- for a coming day waits until that day's row is made. oleh names the web page's account that
-- recorded it (empty for an SMS, the office's window, hadirama-admin).
CREATE TABLE tizin (
    kode INTEGER PRIMARY KEY AUTOINCREMENT,
    kodeperiode INTEGER NOT NULL REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    tanggal DATE NOT NULL,
    jenis VARCHAR(10) NOT NULL CHECK (jenis IN ('sakit', 'izin')),
    ket VARCHAR(255),
    sumber VARCHAR(10) NOT NULL CHECK (sumber IN ('sms', 'staf')),
    dicatat VARCHAR(50) NOT NULL,
    diterapkan INTEGER NOT NULL DEFAULT 0,
    sebelum VARCHAR(300),
    oleh VARCHAR(50)
);
CREATE UNIQUE INDEX tizin_siswa_hari ON tizin (kodeperiode, tanggal);
CREATE INDEX tizin_hari ON tizin (tanggal);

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

-- Each class's homeroom teacher (wali kelas) and his NIP in a school year, who sign the class's
-- monthly forms of that year.
CREATE TABLE twalikelas (
    kodekelas INTEGER NOT NULL REFERENCES tkelas (kodekelas),
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran),
    walikelas VARCHAR(150),
    nipwali VARCHAR(30),
    PRIMARY KEY (kodekelas, kodethnpelajaran)
);

-- A final month's classes and teachers as they were when it was made final, an enrolment a row:
-- the month is printed so, whatever moves or new teachers came after.
CREATE TABLE tbulanfinalkelas (
    bulan VARCHAR(30) NOT NULL,
    kodeperiode INTEGER NOT NULL,
    kodekelas INTEGER NOT NULL,
    walikelas VARCHAR(150),
    nipwali VARCHAR(30),
    PRIMARY KEY (bulan, kodeperiode)
);

-- The school's logo on the forms' letterhead (one row, kode 1), as hadirama-admin school --logo
-- stored it (a PNG at most 600 pixels high).
CREATE TABLE tlogo (
    kode INTEGER PRIMARY KEY,
    gambar BLOB NOT NULL
);

-- The accounts of the teachers' web page (hadirama-web), made with hadirama-admin user: a homeroom
-- teacher (wali) sees and changes only her classes (tpengguna_kelas), the principal (kepala) and
-- the office (staf) every class. A password is kept only as its Argon2id hash (libsodium's own
-- text, with its salt and costs).
CREATE TABLE tpengguna (
    kode INTEGER PRIMARY KEY,
    nama VARCHAR(50) NOT NULL UNIQUE,
    peran VARCHAR(10) NOT NULL CHECK (peran IN ('wali', 'kepala', 'staf')),
    sandi VARCHAR(255) NOT NULL,
    dibuat VARCHAR(30) NOT NULL
);
CREATE TABLE tpengguna_kelas (
    kodepengguna INTEGER NOT NULL REFERENCES tpengguna (kode) ON DELETE CASCADE,
    namakelas VARCHAR(100) NOT NULL,
    PRIMARY KEY (kodepengguna, namakelas)
);

INSERT INTO hadirama_schema (version) VALUES (12);
