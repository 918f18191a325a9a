-- Hadirama attendance database, PostgreSQL dialect: the current layout (version 11), the same
-- tables, keys, indexes and views as the SQLite file, for a school whose stations and SMS centre
-- share one database server. Later versions add upgrade-<n>.sql steps beside this file.
--
-- What differs from the SQLite file, and why:
-- * Text compares without regard to letter case for = and LIKE through the citext type (an
--   extension that ships with the server), so every lookup by number, phone or month key still
--   takes its index. Text has no length limit, as on SQLite, which never enforced one: an SMS of
--   any length is logged.
-- * A row inserted without its key gets the next number of its table's own sequence, which starts
--   after the table's largest key; a key named by an insert (a database copied here, a program
--   naming the largest plus one) moves the count past it. No key is given twice, also to several
--   machines inserting at once, and none waits for another machine's insert.
-- * A sent SMS that answers an incoming one loses that reference when the incoming SMS is deleted
--   from the log (SQLite does not check references; this server would refuse the delete).
-- * Writers do not take turns through a lock of the whole database: a marking is one statement,
--   rows that may be made by two machines at once are made once through their
--   unique keys, and the programs' other write transactions run serializable (the server refuses
--   one that would not have given the same result one after the other, and the program runs it
--   again).
-- * issms is an integer (0/1), as SQLite stores it.

CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE hadirama_schema (
    version INTEGER NOT NULL
);

CREATE TABLE hadirama_setting (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
INSERT INTO hadirama_setting (name, value) VALUES ('language', 'id');

CREATE TABLE hadirama_rowcount (
    tablename TEXT PRIMARY KEY,
    n INTEGER NOT NULL
);

-- The key of a new row inserted with its key NULL (each trigger fires only then): the next number
-- of the table's sequence. TG_ARGV[0] names the key column, TG_ARGV[1] the sequence. A row
-- inserted without naming its key gets the same from the column's default.
CREATE FUNCTION hadirama_next_key() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RETURN jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], nextval(TG_ARGV[1]::regclass)));
END;
$$;

-- Gives table t's key column k a sequence <t>_<k> that continues after the largest key, as the
-- column's default; a row inserted with its key NULL gets its number too (hadirama_next_key), and
-- keys named by an insert (a database copied here, a program naming the largest plus one) move the
-- sequence past them, once per statement, so the next key it gives is free.
CREATE FUNCTION hadirama_count_keys(t TEXT, k TEXT) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    seq TEXT := t || '_' || k;
BEGIN
    EXECUTE format('CREATE SEQUENCE %I AS INTEGER OWNED BY %I.%I', seq, t, k);
    EXECUTE format('SELECT setval(%L, max(%I)) FROM %I HAVING max(%I) IS NOT NULL', seq, k, t, k);
    EXECUTE format('ALTER TABLE %I ALTER COLUMN %I SET DEFAULT nextval(%L::regclass)', t, k, seq);
    IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = t || '_key' AND tgrelid = t::regclass) THEN
        EXECUTE format('DROP TRIGGER %I ON %I', t || '_key', t);
    END IF;
    EXECUTE format('CREATE TRIGGER %I BEFORE INSERT ON %I FOR EACH ROW WHEN (NEW.%I IS NULL) '
                   'EXECUTE FUNCTION hadirama_next_key(%L, %L)', t || '_key', t, k, k, seq);
    EXECUTE format('CREATE FUNCTION %I() RETURNS trigger LANGUAGE plpgsql AS $b$ '
                   'DECLARE top BIGINT; '
                   'BEGIN '
                   'SELECT max(%I) INTO top FROM added; '
                   'IF top > coalesce(pg_sequence_last_value(%L::regclass), 0) THEN '
                   'PERFORM setval(%L::regclass, top); '
                   'END IF; '
                   'RETURN NULL; '
                   'END; $b$', t || '_keys_past', k, seq, seq);
    EXECUTE format('CREATE TRIGGER %I AFTER INSERT ON %I REFERENCING NEW TABLE AS added FOR EACH STATEMENT '
                   'EXECUTE FUNCTION %I()', t || '_keys_past', t, t || '_keys_past');
END;
$$;

-- The key of a new row of the two logs: the next number of the log's own sequence (TG_ARGV[0]);
-- a key named by the insert moves the sequence past it.
CREATE FUNCTION hadirama_log_key() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.kode IS NULL THEN
        NEW.kode := nextval(TG_ARGV[0]::regclass);
    ELSIF NEW.kode > coalesce(pg_sequence_last_value(TG_ARGV[0]::regclass), 0) THEN
        PERFORM setval(TG_ARGV[0]::regclass, NEW.kode);
    END IF;
    RETURN NEW;
END;
$$;

-- Keeps hadirama_rowcount: the number of rows of a log that grows for years.
CREATE FUNCTION hadirama_count_rows() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE hadirama_rowcount SET n = n + (CASE WHEN TG_OP = 'INSERT' THEN 1 ELSE -1 END)
    WHERE tablename = TG_TABLE_NAME;
    RETURN NULL;
END;
$$;

-- School years, e.g. "2026/2027".
CREATE TABLE tthnpelajaran (
    kodethnpelajaran INTEGER PRIMARY KEY,
    namathnpelajaran CITEXT NOT NULL UNIQUE
);

-- The current school year: the programs read the row kode = 1.
CREATE TABLE tsthnpelajaran (
    kode INTEGER PRIMARY KEY,
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran)
);

CREATE TABLE tkelas (
    kodekelas INTEGER PRIMARY KEY,
    namakelas CITEXT NOT NULL UNIQUE,
    walikelas TEXT,
    nipwali TEXT
);

-- Students. noinduk is what is typed or scanned at the gate.
CREATE TABLE tsiswa (
    kodesiswa INTEGER PRIMARY KEY,
    noinduk CITEXT NOT NULL,
    nama CITEXT NOT NULL,
    hpsms CITEXT,
    photo_masuk BYTEA,
    nisn TEXT,
    jk TEXT
);
CREATE INDEX tsiswa_noinduk ON tsiswa (noinduk);
CREATE INDEX tsiswa_hpsms ON tsiswa (hpsms);
-- the parent's number in its canonical form (qrdaftarsiswa.hpkanonik), the sender lookup's index
CREATE INDEX tsiswa_hpkanonik ON tsiswa ((ltrim(translate(hpsms::text, ' -.()', ''), '+062')));

-- Enrolments: a student in a class for a school year. kodeperiode is what the attendance tables
-- store as "the student"; it is never 0.
CREATE TABLE tperiode (
    kodeperiode INTEGER PRIMARY KEY CHECK (kodeperiode > 0),
    kodesiswa INTEGER NOT NULL REFERENCES tsiswa (kodesiswa),
    kodekelas INTEGER NOT NULL REFERENCES tkelas (kodekelas),
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran),
    UNIQUE (kodesiswa, kodethnpelajaran)
);
-- A class's enrolments of a year, for the web page's class of the day.
CREATE INDEX tperiode_kelas ON tperiode (kodekelas, kodethnpelajaran);

-- A student's joining and leaving within a school year's enrolment: masuk, the day he joined
-- (NULL: from the year's start); keluar, the day he left (mutasi keluar: from that day he is off
-- the roll, the forms and the lists; his rows stay), with the reason given.
CREATE TABLE tmutasi (
    kodeperiode INTEGER PRIMARY KEY REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    masuk DATE,
    keluar DATE,
    alasankeluar TEXT
);

-- The day sheet: one row per student and day. tanggal is the calendar date of the row.
CREATE TABLE tabsenharian (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL,
    tgl INTEGER NOT NULL CHECK (tgl BETWEEN 1 AND 31),
    bulanthn CITEXT NOT NULL,
    tanggal DATE,
    jam_masuk TEXT,
    jam_keluar TEXT,
    masuk INTEGER,
    izin INTEGER,
    sakit INTEGER,
    alpha INTEGER,
    ket TEXT,
    issms INTEGER
);
CREATE UNIQUE INDEX tabsenharian_siswa_hari ON tabsenharian (kodeperiode, bulanthn, tgl);
CREATE INDEX tabsenharian_hari ON tabsenharian (bulanthn, tgl);
CREATE INDEX tabsenharian_tanggal ON tabsenharian (tanggal);

-- The month sheet: one row per student and month; t<day> = 1 when the student was marked that day.
CREATE TABLE tabsenrekap (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL,
    bulanthn CITEXT NOT NULL,
    t1 INTEGER, t2 INTEGER, t3 INTEGER, t4 INTEGER, t5 INTEGER, t6 INTEGER, t7 INTEGER, t8 INTEGER,
    t9 INTEGER, t10 INTEGER, t11 INTEGER, t12 INTEGER, t13 INTEGER, t14 INTEGER, t15 INTEGER,
    t16 INTEGER, t17 INTEGER, t18 INTEGER, t19 INTEGER, t20 INTEGER, t21 INTEGER, t22 INTEGER,
    t23 INTEGER, t24 INTEGER, t25 INTEGER, t26 INTEGER, t27 INTEGER, t28 INTEGER, t29 INTEGER,
    t30 INTEGER, t31 INTEGER
);
CREATE UNIQUE INDEX tabsenrekap_siswa_bulan ON tabsenrekap (kodeperiode, bulanthn);
CREATE INDEX tabsenrekap_bulan ON tabsenrekap (bulanthn);

-- The log of incoming SMS; kode counts up on its own and is never given twice. waktusms is the
-- modem's own timestamp of the SMS.
CREATE TABLE tisipesan (
    kode INTEGER PRIMARY KEY,
    tgl DATE,
    jam TEXT,
    nohp CITEXT,
    pesan CITEXT,
    waktusms TEXT,
    lokasimodem TEXT
);
CREATE SEQUENCE tisipesan_kode AS INTEGER OWNED BY tisipesan.kode;
CREATE TRIGGER tisipesan_key BEFORE INSERT ON tisipesan FOR EACH ROW EXECUTE FUNCTION hadirama_log_key('tisipesan_kode');
CREATE INDEX tisipesan_identitas ON tisipesan (nohp, waktusms);
CREATE INDEX tisipesan_tgl ON tisipesan (tgl);
INSERT INTO hadirama_rowcount (tablename, n) VALUES ('tisipesan', 0);
CREATE TRIGGER tisipesan_counted AFTER INSERT OR DELETE ON tisipesan
    FOR EACH ROW EXECUTE FUNCTION hadirama_count_rows();

CREATE VIEW qrdaftarsiswa AS
SELECT p.kodeperiode AS kodeperiode,
       p.kodethnpelajaran AS kodethnpelajaran,
       s.noinduk AS noinduk,
       s.nama AS nama,
       k.namakelas AS kelas,
       s.hpsms AS hpsms,
       s.photo_masuk AS photo_masuk,
       ltrim(translate(s.hpsms::text, ' -.()', ''), '+062') AS hpkanonik
FROM tperiode p
JOIN tsiswa s ON s.kodesiswa = p.kodesiswa
JOIN tkelas k ON k.kodekelas = p.kodekelas
WHERE p.kodethnpelajaran = (SELECT c.kodethnpelajaran FROM tsthnpelajaran c WHERE c.kode = 1)
  AND NOT EXISTS (SELECT 1 FROM tmutasi m WHERE m.kodeperiode = p.kodeperiode AND m.keluar <= CURRENT_DATE)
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
ORDER BY h.tanggal DESC NULLS LAST, k.namakelas, s.nama, h.kode DESC;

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
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS DOUBLE PRECISION) AS sakit,
       CAST(COALESCE((SELECT SUM(h.izin) FROM tabsenharian h
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS DOUBLE PRECISION) AS izin,
       CAST(COALESCE((SELECT SUM(h.alpha) FROM tabsenharian h
                      WHERE h.kodeperiode = r.kodeperiode AND h.bulanthn = r.bulanthn), 0) AS DOUBLE PRECISION) AS alpha,
       r.bulanthn AS bulanthn,
       ('REKAP ' || s.noinduk)::citext AS pesan
FROM tabsenrekap r
JOIN tperiode p ON p.kodeperiode = r.kodeperiode
JOIN tsiswa s ON s.kodesiswa = p.kodesiswa
JOIN tkelas k ON k.kodekelas = p.kodekelas
ORDER BY k.namakelas, s.nama;

-- Every SMS the SMS centre sends (jenis: 'balasan' a keyword reply, 'harian' a daily notice,
-- 'rekap' a monthly summary), recorded before it goes to the modem; hasil is the modem's result,
-- NULL until the modem has answered (-9: never sent, its day was over). kodeisipesan names the
-- incoming SMS a reply answers; percobaan counts the modem's tries of it; noinduk names the
-- student a notice or summary is about.
CREATE TABLE tsmskeluar (
    kode INTEGER PRIMARY KEY,
    tgl DATE NOT NULL,
    jam TEXT NOT NULL,
    nohp TEXT NOT NULL,
    pesan TEXT NOT NULL,
    jenis TEXT NOT NULL,
    kodeisipesan INTEGER REFERENCES tisipesan (kode) ON DELETE SET NULL,
    hasil INTEGER,
    percobaan INTEGER,
    noinduk CITEXT,
    status TEXT NOT NULL DEFAULT 'menunggu',
    prioritas INTEGER NOT NULL DEFAULT 3,
    jadwal TEXT,
    modem TEXT,
    referensi INTEGER,
    waktukirim TEXT,
    waktulaporan TEXT,
    mulai TEXT,
    kabar TEXT,
    keterangan TEXT,
    referensibagian TEXT,
    laporanbagian TEXT
);
CREATE SEQUENCE tsmskeluar_kode AS INTEGER OWNED BY tsmskeluar.kode;
CREATE TRIGGER tsmskeluar_key BEFORE INSERT ON tsmskeluar FOR EACH ROW EXECUTE FUNCTION hadirama_log_key('tsmskeluar_kode');
CREATE INDEX tsmskeluar_belum ON tsmskeluar (hasil) WHERE hasil IS NULL;
CREATE INDEX tsmskeluar_tgl ON tsmskeluar (tgl);
CREATE INDEX tsmskeluar_isipesan ON tsmskeluar (kodeisipesan);
CREATE INDEX tsmskeluar_antrian ON tsmskeluar (prioritas, kode) WHERE status = 'menunggu';
CREATE INDEX tsmskeluar_referensi ON tsmskeluar (referensi) WHERE referensi IS NOT NULL;
CREATE INDEX tsmskeluar_siswa ON tsmskeluar (noinduk, tgl) WHERE noinduk IS NOT NULL;
INSERT INTO hadirama_rowcount (tablename, n) VALUES ('tsmskeluar', 0);
CREATE TRIGGER tsmskeluar_counted AFTER INSERT OR DELETE ON tsmskeluar
    FOR EACH ROW EXECUTE FUNCTION hadirama_count_rows();

-- The monthly keyword ("REKAP " and the student number) is looked up through an index on that
-- expression.
CREATE INDEX tsiswa_kuncirekap ON tsiswa ((('REKAP ' || noinduk)::citext));

-- Excuses for a student's absence (jenis 'sakit' or 'izin'), one per student and day, from the
-- parent's SMS (sumber 'sms') or from the school's staff ('staf'), with the note and the moment it
-- was recorded. One for today or a past day is written into the day row at once (diterapkan 1); one
-- for a coming day waits until that day's row is made. oleh names the web page's account that
-- recorded it (empty for an SMS, the office's window, hadirama-admin).
CREATE TABLE tizin (
    kode INTEGER PRIMARY KEY,
    kodeperiode INTEGER NOT NULL REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    tanggal DATE NOT NULL,
    jenis TEXT NOT NULL CHECK (jenis IN ('sakit', 'izin')),
    ket TEXT,
    sumber TEXT NOT NULL CHECK (sumber IN ('sms', 'staf')),
    dicatat TEXT NOT NULL,
    diterapkan INTEGER NOT NULL DEFAULT 0,
    sebelum TEXT,
    oleh VARCHAR(50)
);
CREATE SEQUENCE tizin_kode AS INTEGER OWNED BY tizin.kode;
CREATE TRIGGER tizin_key BEFORE INSERT ON tizin FOR EACH ROW EXECUTE FUNCTION hadirama_log_key('tizin_kode');
CREATE UNIQUE INDEX tizin_siswa_hari ON tizin (kodeperiode, tanggal);
CREATE INDEX tizin_hari ON tizin (tanggal);

-- Holidays and days without school (mulai to selesai, both included, yyyy-MM-dd): no day sheets
-- are offered on them, no daily broadcast runs, and the monthly form counts them out.
CREATE TABLE tlibur (
    kode INTEGER PRIMARY KEY,
    mulai DATE NOT NULL,
    selesai DATE NOT NULL CHECK (selesai >= mulai),
    nama TEXT NOT NULL
);
CREATE INDEX tlibur_mulai ON tlibur (mulai);

-- The months whose monthly form was made final (bulan yyyy-MM): their days are no longer changed
-- by the staff's excuses.
CREATE TABLE tbulanfinal (
    bulan TEXT PRIMARY KEY,
    dibuat TEXT NOT NULL
);

-- Each class's homeroom teacher (wali kelas) and his NIP in a school year, who sign the class's
-- monthly forms of that year.
CREATE TABLE twalikelas (
    kodekelas INTEGER NOT NULL REFERENCES tkelas (kodekelas),
    kodethnpelajaran INTEGER NOT NULL REFERENCES tthnpelajaran (kodethnpelajaran),
    walikelas TEXT,
    nipwali TEXT,
    PRIMARY KEY (kodekelas, kodethnpelajaran)
);

-- A final month's classes and teachers as they were when it was made final, an enrolment a row:
-- the month is printed so, whatever moves or new teachers came after.
CREATE TABLE tbulanfinalkelas (
    bulan TEXT NOT NULL,
    kodeperiode INTEGER NOT NULL,
    kodekelas INTEGER NOT NULL,
    walikelas TEXT,
    nipwali TEXT,
    PRIMARY KEY (bulan, kodeperiode)
);

-- The school's logo on the forms' letterhead (one row, kode 1), as hadirama-admin school --logo
-- stored it (a PNG at most 600 pixels high).
CREATE TABLE tlogo (
    kode INTEGER PRIMARY KEY,
    gambar BYTEA NOT NULL
);

-- Each table that counts its own keys.
SELECT hadirama_count_keys('tthnpelajaran', 'kodethnpelajaran');
SELECT hadirama_count_keys('tsthnpelajaran', 'kode');
SELECT hadirama_count_keys('tkelas', 'kodekelas');
SELECT hadirama_count_keys('tsiswa', 'kodesiswa');
SELECT hadirama_count_keys('tperiode', 'kodeperiode');
SELECT hadirama_count_keys('tabsenharian', 'kode');
SELECT hadirama_count_keys('tabsenrekap', 'kode');
SELECT hadirama_count_keys('tlibur', 'kode');
DROP FUNCTION hadirama_count_keys(TEXT, TEXT);

-- The students' list read for the sheets without their photos.
CREATE INDEX tsiswa_daftar ON tsiswa (kodesiswa) INCLUDE (noinduk, nama);

-- The accounts of the teachers' web page (hadirama-web), made with hadirama-admin user: a homeroom
-- teacher (wali) sees and changes only her classes (tpengguna_kelas), the principal (kepala) and
-- the office (staf) every class. A password is kept only as its Argon2id hash (libsodium's own
-- text, with its salt and costs).
CREATE TABLE tpengguna (
    kode SERIAL PRIMARY KEY,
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
