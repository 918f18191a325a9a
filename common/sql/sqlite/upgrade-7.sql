-- Version 6 to 7: the sent log becomes the outbox every SMS goes through.

-- Each row carries its state: menunggu (waiting for a modem, from jadwal on when set), mengirim
-- (with a modem now), terkirim (the modem took it), diterima / tidak diterima (the network's
-- delivery report), gagal (refused, tries used up), kedaluwarsa (its day was over, or a broadcast
-- replaced or stopped it), tidak pasti (the program stopped while a modem was sending it). The
-- sender takes waiting rows by prioritas (1 replies, 2 live arrival notices, 3 broadcasts), in
-- the order they were queued; modem names the modem that took it, referensi the modem's message
-- reference a delivery report is matched by; waktukirim and waktulaporan are the moments
-- (yyyy-MM-ddTHH:mm:ss) the modem took it and the report came.
ALTER TABLE tsmskeluar ADD COLUMN status VARCHAR(20) NOT NULL DEFAULT 'menunggu';
ALTER TABLE tsmskeluar ADD COLUMN prioritas INTEGER NOT NULL DEFAULT 3;
ALTER TABLE tsmskeluar ADD COLUMN jadwal VARCHAR(30);
ALTER TABLE tsmskeluar ADD COLUMN modem VARCHAR(50);
ALTER TABLE tsmskeluar ADD COLUMN referensi INTEGER;
ALTER TABLE tsmskeluar ADD COLUMN waktukirim VARCHAR(30);
ALTER TABLE tsmskeluar ADD COLUMN waktulaporan VARCHAR(30);
UPDATE tsmskeluar SET
    prioritas = CASE jenis WHEN 'balasan' THEN 1 WHEN 'langsung' THEN 2 ELSE 3 END,
    status = CASE
        WHEN hasil >= 1 THEN 'terkirim'
        WHEN hasil = -9 THEN 'kedaluwarsa'
        WHEN hasil = -8 THEN 'tidak pasti'
        WHEN hasil IS NOT NULL AND jenis = 'balasan' AND coalesce(percobaan, 1) < 3 THEN 'menunggu'
        WHEN hasil IS NOT NULL THEN 'gagal'
        WHEN percobaan >= 1 THEN 'mengirim'
        ELSE 'menunggu' END;
CREATE INDEX tsmskeluar_antrian ON tsmskeluar (prioritas, kode) WHERE status = 'menunggu';
CREATE INDEX tsmskeluar_referensi ON tsmskeluar (referensi) WHERE referensi IS NOT NULL;
