-- Version 11 to 12: accounts for the teachers' web page.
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

-- Who recorded an excuse on the web page (the account's name); empty for one from a parent's SMS
-- or from the office's window and hadirama-admin.
ALTER TABLE tizin ADD COLUMN oleh VARCHAR(50);

-- A class's enrolments of a year, for the web page's class of the day.
CREATE INDEX tperiode_kelas ON tperiode (kodekelas, kodethnpelajaran);
