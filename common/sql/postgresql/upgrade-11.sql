-- Version 10 to 11: writers no longer take turns through one lock of the whole database. A table
-- whose new rows took its largest key plus one now counts its keys with a sequence of its own; a
-- marking is one statement on the server; the list of students is read without their photos.

-- The key of a new row inserted with its key NULL (each trigger fires only then): the next number
-- of the table's sequence. TG_ARGV[0] names the key column, TG_ARGV[1] the sequence. A row
-- inserted without naming its key gets the same from the column's default.
CREATE OR REPLACE FUNCTION hadirama_next_key() RETURNS trigger LANGUAGE plpgsql AS $$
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

-- A marking in one statement: the student looked up by the number typed or scanned, his recap
-- column of the day set to 1 and his day row made present (made when missing; an excuse of the
-- day gives way to his arrival, and a waiting excuse's note goes into the row), as a marking on an
-- SQLite file does in one transaction. Gives the student's row (no row for a number not listed),
-- whether a row had to be made, and the excuse the day row held ('izin', 'sakit' or NULL).
CREATE FUNCTION hadirama_mark(p_noinduk CITEXT, p_bulanthn CITEXT, p_tgl INTEGER, p_tanggal DATE, p_jam TEXT)
RETURNS TABLE (kodeperiode INTEGER, noinduk CITEXT, nama CITEXT, kelas CITEXT, hpsms CITEXT, photo_masuk BYTEA,
               dibuat BOOLEAN, dimaafkan TEXT)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    s RECORD;
    made BOOLEAN;
    day_kode INTEGER;
    excused TEXT;
    note TEXT;
BEGIN
    SELECT q.kodeperiode, q.noinduk, q.nama, q.kelas, q.hpsms, q.photo_masuk INTO s
    FROM qrdaftarsiswa q WHERE q.noinduk = p_noinduk LIMIT 1;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    INSERT INTO tabsenrekap (kodeperiode, bulanthn) VALUES (s.kodeperiode, p_bulanthn)
    ON CONFLICT (kodeperiode, bulanthn) DO NOTHING;
    made := FOUND;
    UPDATE tabsenrekap r SET
        t1 = CASE WHEN p_tgl = 1 THEN 1 ELSE r.t1 END, t2 = CASE WHEN p_tgl = 2 THEN 1 ELSE r.t2 END,
        t3 = CASE WHEN p_tgl = 3 THEN 1 ELSE r.t3 END, t4 = CASE WHEN p_tgl = 4 THEN 1 ELSE r.t4 END,
        t5 = CASE WHEN p_tgl = 5 THEN 1 ELSE r.t5 END, t6 = CASE WHEN p_tgl = 6 THEN 1 ELSE r.t6 END,
        t7 = CASE WHEN p_tgl = 7 THEN 1 ELSE r.t7 END, t8 = CASE WHEN p_tgl = 8 THEN 1 ELSE r.t8 END,
        t9 = CASE WHEN p_tgl = 9 THEN 1 ELSE r.t9 END, t10 = CASE WHEN p_tgl = 10 THEN 1 ELSE r.t10 END,
        t11 = CASE WHEN p_tgl = 11 THEN 1 ELSE r.t11 END, t12 = CASE WHEN p_tgl = 12 THEN 1 ELSE r.t12 END,
        t13 = CASE WHEN p_tgl = 13 THEN 1 ELSE r.t13 END, t14 = CASE WHEN p_tgl = 14 THEN 1 ELSE r.t14 END,
        t15 = CASE WHEN p_tgl = 15 THEN 1 ELSE r.t15 END, t16 = CASE WHEN p_tgl = 16 THEN 1 ELSE r.t16 END,
        t17 = CASE WHEN p_tgl = 17 THEN 1 ELSE r.t17 END, t18 = CASE WHEN p_tgl = 18 THEN 1 ELSE r.t18 END,
        t19 = CASE WHEN p_tgl = 19 THEN 1 ELSE r.t19 END, t20 = CASE WHEN p_tgl = 20 THEN 1 ELSE r.t20 END,
        t21 = CASE WHEN p_tgl = 21 THEN 1 ELSE r.t21 END, t22 = CASE WHEN p_tgl = 22 THEN 1 ELSE r.t22 END,
        t23 = CASE WHEN p_tgl = 23 THEN 1 ELSE r.t23 END, t24 = CASE WHEN p_tgl = 24 THEN 1 ELSE r.t24 END,
        t25 = CASE WHEN p_tgl = 25 THEN 1 ELSE r.t25 END, t26 = CASE WHEN p_tgl = 26 THEN 1 ELSE r.t26 END,
        t27 = CASE WHEN p_tgl = 27 THEN 1 ELSE r.t27 END, t28 = CASE WHEN p_tgl = 28 THEN 1 ELSE r.t28 END,
        t29 = CASE WHEN p_tgl = 29 THEN 1 ELSE r.t29 END, t30 = CASE WHEN p_tgl = 30 THEN 1 ELSE r.t30 END,
        t31 = CASE WHEN p_tgl = 31 THEN 1 ELSE r.t31 END
    WHERE r.kodeperiode = s.kodeperiode AND r.bulanthn = p_bulanthn;

    -- the day row, locked until the marking commits, and an excuse it held
    SELECT h.kode, CASE WHEN h.izin >= 1 THEN 'izin' WHEN h.sakit >= 1 THEN 'sakit' END INTO day_kode, excused
    FROM tabsenharian h WHERE h.kodeperiode = s.kodeperiode AND h.bulanthn = p_bulanthn AND h.tgl = p_tgl
    FOR UPDATE;
    -- an excuse waiting for the day's row: its note goes into the row
    UPDATE tizin z SET diterapkan = 1
    WHERE z.kodeperiode = s.kodeperiode AND z.tanggal = p_tanggal AND z.diterapkan = 0
    RETURNING coalesce(z.ket, '') INTO note;
    IF day_kode IS NULL THEN
        INSERT INTO tabsenharian AS h (kodeperiode, tgl, bulanthn, tanggal, jam_masuk, sakit, izin, alpha, masuk, ket)
        VALUES (s.kodeperiode, p_tgl, p_bulanthn, p_tanggal, p_jam, 0, 0, 0, 1, coalesce(note, ''))
        ON CONFLICT (kodeperiode, bulanthn, tgl) DO UPDATE
        SET jam_masuk = EXCLUDED.jam_masuk, alpha = 0, masuk = 1, sakit = 0, izin = 0, ket = coalesce(note, h.ket);
        made := true;
    ELSE
        UPDATE tabsenharian h SET jam_masuk = p_jam, alpha = 0, masuk = 1, sakit = 0, izin = 0,
                                  ket = coalesce(note, h.ket)
        WHERE h.kode = day_kode;
    END IF;

    RETURN QUERY SELECT s.kodeperiode, s.noinduk, s.nama, s.kelas, s.hpsms, s.photo_masuk, made, excused;
END;
$$;
