/*
 * Opens an XLSX archive read-only and reads a workbook's cells as text. The constructor reads the
 * workbook's relationships, then xl/workbook.xml to list each sheet's name, hidden state and part,
 * then loads every shared string into memory. rows() later unpacks one sheet's part on demand and
 * resolves its string cells by index into those shared strings. Every part is fetched through
 * part(), which checks an entry's size against MaxPartSize before unpacking it. Damaged archives
 * and damaged XML are reported as AppError naming the file.
 */
#include "admin/xlsxfile.h"

#include "common/apperror.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// No part of a roster comes near this; a larger one is a damaged or hostile archive.
// What one part of a roster's workbook may unpack to: a school of 20,000 students is a few MB, and a
// small file that unpacks to hundreds of MB is refused before it fills the memory.
constexpr zip_uint64_t MaxPartSize = 32u * 1024u * 1024u;

// Texts escape control characters as _xHHHH_ (a line break in a cell may come as _x000D_).
QString unescapeText(QString text)
{
    // Most texts carry no escape, so they are returned as they are without running the expression.
    if (!text.contains(u"_x"_s))
        return text;
    // Each _xHHHH_ becomes the single UTF-16 code unit its four hex digits name, so "a_x000D_b"
    // gives "a", code unit 0x000D, then "b". The text between matches is copied unchanged.
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

// The text of a string item (<si> or <is>): its <t> elements, directly or in rich-text runs;
// the phonetic guides (<rPh>) are not part of it.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    const QString item = xml.name().toString();
    // Stops at the item's own end element. End elements of nested runs are passed over by the
    // continue, and elements other than t and rPh are entered, so a t inside a rich-text run is
    // still reached.
    while (xml.readNextStartElement() || (xml.isEndElement() && xml.name() != item)) {
        if (xml.isEndElement())
            continue;
        if (xml.name() == u"t"_s)
            text += xml.readElementText();
        else if (xml.name() == u"rPh"_s)
            xml.skipCurrentElement();
    }
    // Unescaping runs once, on the joined text of all the t elements.
    return unescapeText(text);
}

// Matches the local name only, so a namespaced attribute such as r:id is found by asking for "id".
QString attribute(const QXmlStreamReader &xml, QStringView localName)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == localName)
            return a.value().toString();
    }
    return {};
}

// "B12" -> column 1 (0-based) and row 12; -1 where the reference does not say.
void splitReference(const QString &reference, int *column, int *row)
{
    // Letters count in base 26 with A as 1, and lowercase is folded to upper. For example, "AB12"
    // gives 1*26+2 = 28, which is column 27 counted from 0, and row 12.
    int c = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i)
        c = c * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
    bool ok = false;
    // "B" alone gives row -1. A reference with no letters, or a column above 16384, gives column
    // -1.
    const int r = QStringView(reference).sliced(i).toInt(&ok);
    *column = i > 0 && c <= 16384 ? c - 1 : -1;
    *row = ok ? r : -1;
}

// "worksheets/sheet1.xml" beside xl/workbook.xml, or an absolute "/xl/worksheets/sheet1.xml".
QString partPath(const QString &target)
{
    // A relationship target is relative to xl/ unless it starts with a slash.
    if (target.startsWith(u'/'))
        return target.mid(1);
    return u"xl/"_s + target;
}

void checkXml(const QXmlStreamReader &xml, const QString &part)
{
    if (xml.hasError())
        throw AppError(u"the workbook's part %1 is damaged: %2"_s.arg(part, xml.errorString()));
}

} // namespace

// Holds the libzip handle. The header only names this struct, so zip.h stays out of it.
struct XlsxFile::Zip
{
    zip_t *archive = nullptr;
    ~Zip()
    {
        if (archive)
            zip_discard(archive); // opened read-only: nothing to write back
    }
};

// m_zip exists before anything can throw, so the archive is discarded even when the constructor
// fails partway.
XlsxFile::XlsxFile(const QString &path) : m_zip(std::make_unique<Zip>()), m_path(path)
{
    int error = 0;
    m_zip->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip->archive) {
        // a workbook's archive begins with PK; one that does but cannot be opened was cut short
        QFile file(path);
        // The first two bytes tell a truncated workbook from a file of another kind. A PK start
        // combined with a no-zip, inconsistent or end-of-file error is reported as cut short,
        // together with the file's size.
        const bool zipStart = file.open(QIODevice::ReadOnly) && file.read(2) == "PK";
        if (zipStart && (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS || error == ZIP_ER_EOF))
            throw AppError(u"%1 is an XLSX workbook that is not whole (%2 bytes: cut short while it was saved, "
                           "copied or downloaded); save or copy it again"_s.arg(path)
                               .arg(QFileInfo(path).size()));
        // Without a PK start, a no-zip error means another format. Any other libzip code is turned
        // into libzip's own message.
        if (error == ZIP_ER_NOZIP)
            throw AppError(u"%1 is not an XLSX workbook (an old .xls file? save it as .xlsx or as CSV)"_s.arg(path));
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString text = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw AppError(u"cannot read %1: %2"_s.arg(path, text));
    }

    // The workbook's relationships lead from a sheet's id to its part, and to the shared strings.
    QHash<QString, QString> targets;
    // Used when no relationship is of the sharedStrings type.
    QString sharedStringsPart = u"xl/sharedStrings.xml"_s;
    {
        QXmlStreamReader xml(part(u"xl/_rels/workbook.xml.rels"_s));
        while (!xml.atEnd()) {
            // Only Relationship elements count. Each Id is mapped to its target, resolved through
            // partPath.
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship"_s)
                continue;
            const QString target = partPath(attribute(xml, u"Target"));
            targets.insert(attribute(xml, u"Id"), target);
            if (attribute(xml, u"Type").endsWith(u"/sharedStrings"_s))
                sharedStringsPart = target;
        }
        checkXml(xml, u"xl/_rels/workbook.xml.rels"_s);
    }
    {
        QXmlStreamReader xml(part(u"xl/workbook.xml"_s));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet"_s)
                continue;
            // A sheet's relationship id is read by its local name. A sheet whose id leads to no
            // part stops the load.
            const QString target = targets.value(attribute(xml, u"id"));
            if (target.isEmpty())
                throw AppError(u"%1: the worksheet %2 has no part"_s.arg(path, attribute(xml, u"name")));
            m_sheetNames << attribute(xml, u"name");
            // The three lists grow together, so one index gives a sheet's name, its hidden flag
            // and its part.
            m_hidden << (attribute(xml, u"state") == u"hidden"_s || attribute(xml, u"state") == u"veryHidden"_s);
            m_sheetParts << target;
        }
        checkXml(xml, u"xl/workbook.xml"_s);
    }
    if (m_sheetParts.isEmpty())
        throw AppError(u"%1 holds no worksheet"_s.arg(path));

    // The shared strings part is optional. Without it, part() returns an empty array and no
    // strings are loaded, so any later "s" cell fails its index check.
    const QByteArray shared = part(sharedStringsPart, false);
    if (!shared.isEmpty()) {
        QXmlStreamReader xml(shared);
        while (!xml.atEnd()) {
            // readStringItem reads up to the item's end, so each si adds one entry and the entry's
            // position equals the index cells use.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si"_s)
                m_sharedStrings << readStringItem(xml);
        }
        checkXml(xml, sharedStringsPart);
    }
}

XlsxFile::~XlsxFile() = default;

QStringList XlsxFile::sheetNames() const
{
    return m_sheetNames;
}

bool XlsxFile::isHidden(int sheet) const
{
    // value() gives false for an index out of range rather than failing.
    return m_hidden.value(sheet);
}

QByteArray XlsxFile::part(const QString &name, bool required) const
{
    const QByteArray encoded = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Names are matched without regard to case. A missing required part throws, while a missing
    // optional one gives an empty array.
    if (zip_stat(m_zip->archive, encoded.constData(), ZIP_FL_NOCASE, &stat) != 0) {
        if (!required)
            return {};
        throw AppError(u"%1 is not an XLSX workbook: it has no %2"_s.arg(m_path, name));
    }
    // The size is taken from the archive's directory before anything is unpacked. An entry whose
    // size is not known is refused as well, so the buffer below stays within MaxPartSize.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > MaxPartSize)
        throw AppError(u"%1: the part %2 unpacks to more than a roster can hold (over 32 MB)"_s.arg(m_path, name));
    zip_file_t *file = zip_fopen_index(m_zip->archive, stat.index, 0);
    if (!file)
        throw AppError(
            u"%1: cannot read %2: %3"_s.arg(m_path, name, QString::fromLocal8Bit(zip_strerror(m_zip->archive))));
    // The buffer is sized from the stated size. Any read that does not fill it exactly throws, so
    // a part is never returned cut short.
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        throw AppError(u"%1: the part %2 is damaged"_s.arg(m_path, name));
    return data;
}

QString XlsxFile::numberText(const QString &value)
{
    bool ok = false;
    // A value that is not a number, or is infinite or NaN, is returned trimmed.
    const double d = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return value.trimmed();
    // Whole numbers up to 2^53 are exact in a double: written without fraction or exponent.
    if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    // Other values take the shortest text that reads back as the same double, so "0.5" stays
    // "0.5". A value written as "8.123456789E10" is whole and comes out as "81234567890" through
    // the branch above.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

TextRows XlsxFile::rows(int sheet) const
{
    // Sheets are counted from 0, and the message shows the count from 1.
    if (sheet < 0 || sheet >= m_sheetParts.size())
        throw AppError(u"%1 has no worksheet %2"_s.arg(m_path).arg(sheet + 1));
    const QString name = m_sheetParts.at(sheet);
    QXmlStreamReader xml(part(name));
    TextRows rows;
    TextRow row;
    // A row without an r attribute follows the previous row, starting at 1. A cell without a
    // usable column follows the previous cell of its row, starting at column A.
    int nextRow = 1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // At a row's end, trailing empty cells are dropped and a row left with no cells is
        // skipped. Only rows that hold text are returned.
        if (xml.isEndElement() && xml.name() == u"row"_s) {
            while (!row.cells.isEmpty() && row.cells.constLast().isEmpty())
                row.cells.removeLast();
            if (!row.cells.isEmpty())
                rows.append(std::move(row));
            row = {};
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row"_s) {
            bool ok = false;
            const int number = attribute(xml, u"r").toInt(&ok);
            row.line = ok ? number : nextRow;
            nextRow = row.line + 1;
            nextColumn = 0;
        } else if (xml.name() == u"c"_s) {
            int column = -1;
            int rowNumber = -1;
            splitReference(attribute(xml, u"r"), &column, &rowNumber);
            if (column < 0)
                column = nextColumn;
            nextColumn = column + 1;
            const QString type = attribute(xml, u"t");
            QString value;
            bool hasValue = false;
            // Reads the cell's children up to its end. v holds the value and is holds an inline
            // string; f and any other element are skipped, so a formula cell yields its stored
            // result.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v"_s) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is"_s) {
                    value = readStringItem(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // A cell with no value, such as one that carries only a style, adds nothing to the
            // row, not even a gap.
            if (!hasValue)
                continue;
            QString text;
            if (type == u"s"_s) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // A shared-string index that is not a number or is out of range throws, naming the
                // row.
                if (!ok || index < 0 || index >= m_sharedStrings.size())
                    throw AppError(u"%1: row %2 names a text the workbook does not have"_s.arg(m_path).arg(row.line));
                text = m_sharedStrings.at(index);
            } else if (type == u"inlineStr"_s || type == u"str"_s || type == u"e"_s) {
                // Inline strings, formula strings and error values keep their text, unescaped.
                text = unescapeText(value);
            } else if (type == u"b"_s) {
                // A boolean value of "1" gives TRUE, and any other value gives FALSE.
                text = value.trimmed() == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
            } else {
                // Any other or missing type goes through numberText, which returns non-numeric
                // text trimmed.
                text = numberText(value);
            }
            // Gaps are filled with empty texts so the cell lands at its column. For example, cells
            // A1 and C1 give "x", "", "y".
            while (row.cells.size() < column)
                row.cells.append(QString());
            row.cells.append(text);
        }
    }
    // A parse error anywhere in the sheet throws, even if rows were already read.
    checkXml(xml, name);
    return rows;
}
