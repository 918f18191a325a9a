-- Version 3 to 4: the daily list shows whether the day's arrival notice went out (issms, set by
-- the SMS centre's daily broadcast when the modem accepted the notice).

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
ORDER BY h.tanggal DESC, h.kode DESC, k.namakelas, s.nama;
