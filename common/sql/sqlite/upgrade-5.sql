-- Version 4 to 5: a day's list runs class by class, names A to Z (the newest day first, as before);
-- a parent is found by the canonical form of his number (hpkanonik), through an index; an incoming
-- SMS keeps where the modem held it (lokasimodem); a sent SMS counts its tries (percobaan) and
-- names the student it is about (noinduk).

DROP VIEW qrabsenharian;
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
ORDER BY k.namakelas, s.nama, s.noinduk;

CREATE INDEX tsiswa_hpkanonik ON tsiswa (ltrim(replace(replace(replace(replace(replace(hpsms, ' ', ''), '-', ''), '.', ''), '(', ''), ')', ''), '+062'));

ALTER TABLE tisipesan ADD COLUMN lokasimodem VARCHAR(20);
ALTER TABLE tsmskeluar ADD COLUMN percobaan INTEGER;
ALTER TABLE tsmskeluar ADD COLUMN noinduk VARCHAR(50);
CREATE INDEX tsmskeluar_tgl ON tsmskeluar (tgl);
