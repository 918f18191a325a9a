-- Version 7 to 8: when a modem began sending, what a notice about a student told, and why an SMS
-- failed before any modem had it.

-- mulai is the moment a modem began sending the row (yyyy-MM-ddTHH:mm:ss.zzz): a row "mengirim"
-- without it was claimed for a modem but never reached it, and goes again after a restart; only
-- one with it may have gone. Rows a modem had at the upgrade may have gone.
ALTER TABLE tsmskeluar ADD COLUMN mulai VARCHAR(30);
UPDATE tsmskeluar SET mulai = CAST(tgl AS TEXT) WHERE status = 'mengirim';

-- kabar is what the notice said when a modem was given it: masuk (his arrival), belum (not
-- arrived), sakit or izin (the excuse recorded for the day); empty for replies and summaries. Only
-- a notice that told the arrival counts as the arrival told. keterangan says why an SMS could not
-- be sent at all (a number that cannot be dialled), for the operator's list of sent SMS.
ALTER TABLE tsmskeluar ADD COLUMN kabar VARCHAR(10);
ALTER TABLE tsmskeluar ADD COLUMN keterangan VARCHAR(255);
UPDATE tsmskeluar SET kabar = 'masuk' WHERE jenis = 'langsung';

-- A long SMS goes in parts, each with a message reference and a delivery report of its own:
-- referensibagian lists every part's reference ("12,13"; referensi is the last), laporanbagian the
-- reports heard so far ("12:1"); the row is diterima once every part was delivered.
ALTER TABLE tsmskeluar ADD COLUMN referensibagian VARCHAR(255);
ALTER TABLE tsmskeluar ADD COLUMN laporanbagian VARCHAR(255);

-- A student's SMS of a day, found by the live notices' look for who was told of his arrival.
CREATE INDEX tsmskeluar_siswa ON tsmskeluar (noinduk, tgl) WHERE noinduk IS NOT NULL;
