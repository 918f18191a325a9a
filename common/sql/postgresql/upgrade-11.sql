-- Version 10 to 11: writers no longer take turns through one lock of the whole database. A table
-- whose new rows took its largest key plus one now counts its keys with a sequence of its own, so
-- no insert waits for another machine's; the list of students is read without their photos.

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
