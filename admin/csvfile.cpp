/*
 * Turns CSV bytes into rows, each with the line it starts on, and writes cells back as CSV. parse
 * first normalises the encoding (asUtf8), then checks the bytes are UTF-8 (checkUtf8), then takes
 * the separator from a leading "sep=X" line or from the first non-blank line. It then feeds the
 * text one line at a time to a Reader, whose libcsv callbacks collect cells into rows. finish has
 * to come after every feed: it flushes the last row and reports a quoted field left open. read
 * only adds the file's path to any error, and field and line write the other way.
 */
#include "admin/csvfile.h"

#include "common/apperror.h"

#include <QFile>
#include <QStringDecoder>

#include <csv.h>

using namespace Qt::StringLiterals;

namespace {

// The end of the line that starts at from: after its LF, or after a CR that no LF follows.
qsizetype lineEnd(const QByteArray &data, qsizetype from)
{
    // For "ab\r\ncd" from 0, the '\r' at 2 is followed by '\n' and is passed over, and the '\n'
    // gives 4, so CRLF counts as one line end.
    for (qsizetype i = from; i < data.size(); ++i) {
        if (data.at(i) == '\n')
            return i + 1;
        if (data.at(i) == '\r' && (i + 1 >= data.size() || data.at(i + 1) != '\n'))
            return i + 1;
    }
    // A last line without a break ends at the data's end, and a from at or past the end gives the
    // size itself.
    return data.size();
}

// Text that starts with a UTF-16 mark becomes UTF-8; UTF-8's own mark is dropped.
QByteArray asUtf8(QByteArray data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // FF FE is the little-endian mark, and only its two bytes are skipped before decoding.
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(data).sliced(2));
        if (decoder.hasError())
            throw AppError(u"the file starts as UTF-16 text but is not"_s);
        return text.toUtf8();
    }
    return data;
}

void checkUtf8(const QByteArray &data)
{
    // The whole text is decoded once, so valid input costs one pass; the line-by-line pass below
    // only runs to name the line of the error.
    QStringDecoder whole(QStringDecoder::Utf8);
    (void)QString(whole.decode(data));
    if (!whole.hasError())
        return;
    int line = 1;
    // Each line is decoded on its own, and the loop stops at the first one that fails, leaving
    // line at its 1-based number.
    for (qsizetype from = 0; from < data.size(); ++line) {
        const qsizetype end = lineEnd(data, from);
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)QString(decoder.decode(QByteArrayView(data).sliced(from, end - from)));
        if (decoder.hasError())
            break;
        from = end;
    }
    throw AppError(u"line %1 is not UTF-8 text; save the file as \"CSV UTF-8\""_s.arg(line));
}

class Reader
{
public:
    // m_start is set to the line the first row begins on, so row numbers still match the file
    // after skipped blank lines and a "sep=" line.
    Reader(char separator, int firstLine) : m_start(firstLine)
    {
        // With CSV_REPALL_NL every line break outside a field ends a row, even on a blank line.
        // rowEnd therefore runs and m_start keeps pace with the lines, and the empty rows are
        // dropped there.
        if (csv_init(&m_parser, CSV_REPALL_NL) != 0)
            throw AppError(u"cannot start the CSV reader"_s);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        // Only spaces around a field are dropped: a tab may be the separator.
        csv_set_space_func(&m_parser, [](unsigned char c) { return c == CSV_SPACE ? 1 : 0; });
    }
    ~Reader() { csv_free(&m_parser); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    void feed(const QByteArray &data, qsizetype from, qsizetype to, int line)
    {
        m_line = line;
        const size_t length = size_t(to - from);
        // csv_parse returns the bytes it took, and fewer than were given means a parse error.
        if (csv_parse(&m_parser, data.constData() + from, length, &Reader::field, &Reader::rowEnd, this) != length)
            throw AppError(u"line %1: %2"_s.arg(line).arg(QString::fromUtf8(csv_strerror(csv_error(&m_parser)))));
    }

    TextRows finish()
    {
        // libcsv only says whether a quoted field was left open when asked strictly at the end.
        csv_set_opts(&m_parser, static_cast<unsigned char>(csv_get_opts(&m_parser) | CSV_STRICT | CSV_STRICT_FINI));
        // csv_fini also ends a last row that has no line break. When it fails, m_start is still
        // the line on which the unfinished row began.
        if (csv_fini(&m_parser, &Reader::field, &Reader::rowEnd, this) != 0)
            throw AppError(u"line %1: a quoted field that starts here never ends (a quote is missing)"_s.arg(m_start));
        return std::move(m_rows);
    }

private:
    static void field(void *text, size_t length, void *self)
    {
        auto *reader = static_cast<Reader *>(self);
        reader->m_cells << (length > 0 ? QString::fromUtf8(static_cast<const char *>(text), qsizetype(length))
                                       : QString());
    }

    static void rowEnd(int, void *self)
    {
        auto *reader = static_cast<Reader *>(self);
        const bool empty =
            std::all_of(reader->m_cells.cbegin(), reader->m_cells.cend(), [](const QString &c) { return c.isEmpty(); });
        if (!empty)
            reader->m_rows.append({reader->m_start, std::move(reader->m_cells)});
        reader->m_cells.clear();
        reader->m_start = reader->m_line + 1;
    }

    csv_parser m_parser{};
    QStringList m_cells;
    TextRows m_rows;
    int m_line = 1;  // the line being read
    int m_start = 1; // the line the current row starts on
};

} // namespace

namespace CsvFile {

char detectSeparator(const QByteArray &firstLine)
{
    int semicolons = 0;
    int commas = 0;
    int tabs = 0;
    bool quoted = false;
    for (const char c : firstLine) {
        // A doubled quote inside a field toggles twice, so the state comes out unchanged.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    // Ties go to ';' over tab and to ',' over ';'. For "a;b,c" (one each) this gives ','; with no
    // separators at all, every count is 0 and ',' wins.
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

TextRows parse(QByteArray data)
{
    data = asUtf8(std::move(data));
    checkUtf8(data);

    // The first line that is not blank names the separator.
    qsizetype from = 0;
    int line = 1;
    // Lines holding only whitespace count as blank, and the line number still advances past them.
    while (from < data.size() && data.mid(from, lineEnd(data, from) - from).trimmed().isEmpty()) {
        from = lineEnd(data, from);
        ++line;
    }
    const qsizetype firstEnd = lineEnd(data, from);
    const QByteArray first = data.mid(from, firstEnd - from).trimmed();
    char separator;
    // After trimming, "sep=;" is exactly five bytes and the prefix is matched case-insensitively.
    // That line itself is not fed to the reader.
    if (first.size() == 5 && first.toLower().startsWith("sep=")) {
        separator = first.at(4);
        from = firstEnd;
        ++line;
    } else {
        separator = detectSeparator(first);
    }

    Reader reader(separator, line);
    while (from < data.size()) {
        const qsizetype end = lineEnd(data, from);
        reader.feed(data, from, end, line++);
        from = end;
    }
    return reader.finish();
}

TextRows read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    try {
        return parse(file.readAll());
    } catch (const AppError &e) {
        throw AppError(u"%1: %2"_s.arg(path, e.message()));
    }
}

QByteArray field(const QString &text, char separator)
{
    // a spreadsheet runs a cell that starts like a formula (CSV injection): such a cell is kept as
    // text by the usual leading apostrophe, which the roster import takes off again
    // (a lone "-", the recap's day without a mark, is no formula)
    const bool formula = !text.isEmpty() && (text.front() == u'\t' || text.front() == u'\r' ||
                                             (text.size() > 1 && (text.front() == u'=' || text.front() == u'+' ||
                                                                  text.front() == u'-' || text.front() == u'@')));
    // The apostrophe is added before the quoting check, so it ends up inside any quotes.
    const QByteArray utf8 = formula ? "'" + text.toUtf8() : text.toUtf8();
    const bool quote = utf8.contains(separator) || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r') ||
                       utf8.startsWith(' ') || utf8.endsWith(' ');
    if (!quote)
        return utf8;
    // With a null buffer csv_write only returns the size it needs. The second call then writes the
    // field in quotes with its inner quotes doubled.
    QByteArray quoted(qsizetype(csv_write(nullptr, 0, utf8.constData(), size_t(utf8.size()))), Qt::Uninitialized);
    csv_write(quoted.data(), size_t(quoted.size()), utf8.constData(), size_t(utf8.size()));
    return quoted;
}

QByteArray line(const QStringList &fields, char separator)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += field(fields.at(i), separator);
    }
    // Every line ends in CRLF, including the last.
    return out + "\r\n";
}

} // namespace CsvFile
