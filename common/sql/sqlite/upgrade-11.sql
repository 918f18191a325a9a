-- Version 10 to 11: the students' list read for the sheets without their photos (each row of
-- tsiswa carries one, a page or more of the file a student).
CREATE INDEX tsiswa_daftar ON tsiswa (kodesiswa, noinduk, nama);
