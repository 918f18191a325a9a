-- Version 9 to 10: the school's roll over the year (who joined and who left), and the homeroom
-- teachers of each year, so a past month is printed as it was.

-- A student's joining and leaving within a school year's enrolment: masuk, the day he joined
-- (NULL: from the year's start); keluar, the day he left (mutasi keluar: from that day he is off
-- the roll, the forms and the lists; his rows stay), with the reason given.
CREATE TABLE tmutasi (
    kodeperiode INTEGER PRIMARY KEY REFERENCES tperiode (kodeperiode) ON DELETE CASCADE,
    masuk DATE,
    keluar DATE,
    alasankeluar VARCHAR(255)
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

-- the homeroom teachers set so far sign the months of every year their class has students in
INSERT INTO twalikelas (kodekelas, kodethnpelajaran, walikelas, nipwali)
SELECT DISTINCT k.kodekelas, p.kodethnpelajaran, k.walikelas, k.nipwali
FROM tkelas k JOIN tperiode p ON p.kodekelas = k.kodekelas
WHERE k.walikelas IS NOT NULL OR k.nipwali IS NOT NULL;

-- qrdaftarsiswa lists the students on the roll today: a student who left is no longer marked,
-- searched, given sheets or told about
DROP VIEW qrdaftarsiswa;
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
