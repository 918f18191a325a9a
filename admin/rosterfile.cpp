#include "admin/rosterfile.h"

#include "admin/csvfile.h"
#include "admin/xlsxfile.h"
#include "common/apperror.h"
#include "common/valueforms.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The columns a roster may have; the first three are needed (the class may come from a sheet's name).
enum Column { Number, Name, Class, Phone, Landline, Nisn, Gender, ColumnCount };

const char *const ColumnWhat[ColumnCount] = {"student number", "name", "class", "phone", "landline", "NISN", "JK"};

// A header text in its compared form: lower case, letters and digits only ("No. Induk" -> "noinduk").
QString headerKey(const QString &text)
{
    QString key;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber())
            key += c;
    }
    return key;
}

int columnOf(const QString &header)
{
    static const QHash<QString, int> names = {
        {u"noinduk"_s, Number},      {u"nomorinduk"_s, Number}, {u"nis"_s, Number},
        {u"nipd"_s, Number},         {u"number"_s, Number},     {u"studentnumber"_s, Number},
        {u"nama"_s, Name},           {u"namasiswa"_s, Name},    {u"name"_s, Name},
        {u"studentname"_s, Name},    {u"kelas"_s, Class},       {u"rombel"_s, Class},
        {u"rombelsaatini"_s, Class}, {u"class"_s, Class},       {u"hp"_s, Phone},
        {u"nohp"_s, Phone},          {u"hpsms"_s, Phone},       {u"hportu"_s, Phone},
        {u"nohportu"_s, Phone},      {u"phone"_s, Phone},       {u"mobile"_s, Phone},
        {u"telepon"_s, Landline},    {u"notelp"_s, Landline},   {u"telp"_s, Landline},
        {u"nisn"_s, Nisn},           {u"jk"_s, Gender},         {u"jeniskelamin"_s, Gender},
        {u"lp"_s, Gender},
    };
    return names.value(headerKey(header), -1);
}

QString columnLetter(qsizetype index)
{
    QString letters;
    for (qsizetype n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters;
}

// Excel's ways of keeping a number as text: ="0812..." (a formula giving a text) and '0812....
QString unwrapText(const QString &cell)
{
    const QString t = cell.trimmed();
    if (t.size() >= 3 && t.startsWith(u"=\""_s) && t.endsWith(u'"'))
        return t.mid(2, t.size() - 3).replace(u"\"\""_s, u"\""_s).trimmed();
    if (t.startsWith(u'\''))
        return t.mid(1).trimmed();
    return t;
}

// A whole number a spreadsheet wrote in scientific notation: "8.1234567890E10" -> "81234567890"
// when every digit is written; a rounded one ("8.12346E+10") gives *rounded. Other text: nothing.
std::optional<QString> fromScientific(const QString &text, bool *rounded)
{
    static const QRegularExpression form(u"^([0-9])(?:[.,]([0-9]+))?[eE]\\+?([0-9]{1,2})$"_s);
    const QRegularExpressionMatch m = form.match(text);
    *rounded = false;
    if (!m.hasMatch())
        return std::nullopt;
    const QString fraction = m.captured(2);
    if (fraction.size() != m.captured(3).toInt()) {
        *rounded = true;
        return std::nullopt;
    }
    return m.captured(1) + fraction;
}

// Characters no name or number of a roster holds: control characters (a line break or tab inside
// a cell is only a wrapped cell, and becomes a blank) and the marks that turn the direction of text
// (which can make a name read as something else).
bool hasHiddenCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (ValueForms::isControlCharacter(c) && c != u'\n' && c != u'\r' && c != u'\t') ||
               (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f ||
               u == 0x061c;
    });
}

// What makes a name or class look like another while it is not: a tab (a cell split wrongly) and
// the characters that take no room (zero-width space and joiners, word joiner, byte order mark,
// soft hyphen), with which the station's search and the parents' keyword would never find it.
bool hasInvisibleCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\t' || (u >= 0x200b && u <= 0x200d) || u == 0x2060 || u == 0xfeff || u == 0x00ad;
    });
}

// The longest name and class the database's columns are laid out for.
constexpr qsizetype MaxNameLength = 150;
constexpr qsizetype MaxClassLength = 100;
constexpr qsizetype MaxNumberLength = 50;
// A school of 20,000 students is a few MB of roster.
constexpr qint64 MaxRosterBytes = 32 * 1024 * 1024;

bool isPhoneSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'(' || c == u')';
}

} // namespace

namespace Roster {

QString cleanName(const QString &cell)
{
    QString name = cell.simplified();
    // the apostrophe our own CSV puts before a text that starts like a formula
    if (name.size() >= 2 && name.front() == u'\'' &&
        (name.at(1) == u'=' || name.at(1) == u'+' || name.at(1) == u'-' || name.at(1) == u'@'))
        name.remove(0, 1);
    return name;
}

QString cleanNumber(const QString &cell, QString *problem)
{
    problem->clear();
    QString t = unwrapText(cell);
    bool rounded = false;
    if (const auto whole = fromScientific(t, &rounded))
        t = *whole;
    if (rounded)
        *problem = u"student number %1 was rounded by the spreadsheet; format the column as text"_s.arg(t);
    else if (t.isEmpty())
        *problem = u"no student number"_s;
    else if (hasHiddenCharacters(t))
        *problem = u"student number has control or direction characters in it"_s;
    else if (t.size() > MaxNumberLength)
        *problem = u"student number is longer than %1 characters"_s.arg(MaxNumberLength);
    else if (!std::all_of(t.cbegin(), t.cend(),
                          [](QChar c) {
                              return c.isSpace() || (c.unicode() < 128 &&
                                                     (c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'/'));
                          }) ||
             t.contains(u".."_s) || t.startsWith(u'/'))
        *problem = u"student number '%1' may hold only letters, digits and . - / (not .. or a leading /)"_s.arg(t);
    else if (std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isSpace(); }))
        *problem = u"student number '%1' has blanks in it"_s.arg(t);
    return t;
}

QString cleanPhone(const QString &cell, QString *problem)
{
    problem->clear();
    const QString t = unwrapText(cell);
    bool rounded = false;
    if (const auto whole = fromScientific(t, &rounded))
        return cleanPhone(*whole, problem);
    if (rounded) {
        *problem = u"phone %1 was rounded by the spreadsheet; format the column as text"_s.arg(t);
        return t;
    }
    QString digits;
    bool plus = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == u'+' && i == 0) {
            plus = true;
        } else if (!isPhoneSeparator(c)) {
            *problem = u"phone '%1' has letters or signs in it"_s.arg(t);
            return t;
        }
    }
    if (digits.isEmpty()) {
        // "-" is how the national export and many schools write "none"
        if (!t.isEmpty() && !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c == u'-' || c.isSpace(); }))
            *problem = u"phone '%1' has no digits"_s.arg(t);
        return {};
    }
    if (plus)
        return u'+' + digits;
    if (digits.startsWith(u'8') && digits.size() >= 9 && digits.size() <= 12)
        return u'0' + digits;
    if (digits.startsWith(u"628"_s) && digits.size() >= 11 && digits.size() <= 14)
        return u'+' + digits;
    return digits;
}

QString cleanGender(const QString &cell, QString *problem)
{
    problem->clear();
    const QString key = headerKey(unwrapText(cell));
    if (key.isEmpty() || key == u"-"_s)
        return {};
    if (key == u"l"_s || key == u"lakilaki"_s || key == u"laki"_s || key == u"pria"_s)
        return u"L"_s;
    if (key == u"p"_s || key == u"perempuan"_s || key == u"wanita"_s)
        return u"P"_s;
    *problem = u"JK '%1' is neither L nor P"_s.arg(cell.trimmed());
    return {};
}

QStringList splitPhones(const QString &cell)
{
    static const QRegularExpression between(u"\\s*(?:/|,|;|&|\\batau\\b|\\bdan\\b)\\s*"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList phones;
    for (const QString &part : unwrapText(cell).split(between)) {
        if (!part.trimmed().isEmpty())
            phones << part.trimmed();
    }
    return phones.isEmpty() ? QStringList{cell} : phones;
}

namespace {

// Where the header is and which cell holds each column (-1: none).
struct Header
{
    qsizetype index = -1;
    qsizetype firstData = -1; // the row after the header (and after its second row, if it has one)
    QList<qsizetype> columns;
};

// A spreadsheet's default name for a sheet, which names no class.
bool isDefaultSheetName(const QString &name)
{
    static const QRegularExpression form(u"^(sheet|lembar|tabelle|feuil|hoja|foglio)\\s*[0-9]*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return name.trimmed().isEmpty() || form.match(name.trimmed()).hasMatch();
}

// The second row of a two-row header: under the header's single columns (number, name) it is
// empty, under a group ("Data Ayah") it names the group's columns ("Nama", "Pekerjaan").
bool isSubHeader(const TextRow &row, const QList<qsizetype> &columns)
{
    for (const int needed : {Number, Name, Class}) {
        const qsizetype c = columns.at(needed);
        if (c >= 0 && !row.cells.value(c).trimmed().isEmpty())
            return false;
    }
    int texts = 0;
    for (const QString &cell : row.cells) {
        const QString t = cell.trimmed();
        if (t.isEmpty())
            continue;
        bool number = false;
        t.toDouble(&number);
        if (number)
            return false;
        ++texts;
    }
    return texts >= 2;
}

// The header's names of two rows as one row: a column under a group is named by both.
TextRow joinedHeader(const TextRow &top, const TextRow &under)
{
    TextRow joined;
    joined.line = top.line;
    QString group;
    for (qsizetype c = 0; c < qMax(top.cells.size(), under.cells.size()); ++c) {
        const QString upper = top.cells.value(c).trimmed();
        const QString lower = under.cells.value(c).trimmed();
        if (!upper.isEmpty())
            group = lower.isEmpty() ? QString() : upper;
        if (lower.isEmpty())
            joined.cells << upper;
        else
            joined.cells << (upper.isEmpty() ? group : upper) + u' ' + lower;
    }
    return joined;
}

// The columns a header row names, with a problem for a column named twice.
QList<qsizetype> headerColumns(const TextRow &row, QStringList *twice)
{
    QList<qsizetype> found(ColumnCount, -1);
    for (qsizetype c = 0; c < row.cells.size(); ++c) {
        const int column = columnOf(row.cells.at(c));
        if (column < 0)
            continue;
        if (found.at(column) >= 0)
            *twice << u"two %1 columns (%2 and %3)"_s.arg(QString::fromLatin1(ColumnWhat[column]),
                                                          columnLetter(found.at(column)), columnLetter(c));
        else
            found[column] = c;
    }
    return found;
}

// The header: the first of the first rows that names the three columns a roster needs (two when
// the class comes from elsewhere). Without one, the problem names what the likeliest row lacks.
Header findHeader(const TextRows &rows, bool classNeeded, const QString &sheet, RosterFile &file)
{
    int bestFound = -1;
    qsizetype bestIndex = 0;
    for (qsizetype r = 0; r < qMin<qsizetype>(rows.size(), 10); ++r) {
        QStringList twice;
        QList<qsizetype> found = headerColumns(rows.at(r), &twice);
        const QList<qsizetype> needed = found.first(Phone);
        const int count = int(std::count_if(needed.cbegin(), needed.cend(), [](qsizetype c) { return c >= 0; }));
        if (count == 3 || (!classNeeded && count == 2 && found.at(Class) < 0)) {
            qsizetype firstData = r + 1;
            if (r + 1 < rows.size() && rows.at(r + 1).line == rows.at(r).line + 1 &&
                isSubHeader(rows.at(r + 1), found)) {
                twice.clear();
                found = headerColumns(joinedHeader(rows.at(r), rows.at(r + 1)), &twice);
                firstData = r + 2;
            }
            for (const QString &t : std::as_const(twice))
                file.problems.append({rows.at(r).line, u"the header has "_s + t, sheet});
            return {r, firstData, found};
        }
        if (count > bestFound) {
            bestFound = count;
            bestIndex = r;
        }
    }
    QStringList missing;
    const TextRow &best = rows.at(bestIndex);
    for (int column = Number; column < (classNeeded ? Phone : Class); ++column) {
        const bool has = std::any_of(best.cells.cbegin(), best.cells.cend(),
                                     [column](const QString &c) { return columnOf(c) == column; });
        if (!has)
            missing << QString::fromLatin1(ColumnWhat[column]);
    }
    file.problems.append(
        {best.line,
         u"no header naming the columns of the %1 (for example: No. Induk;Nama;Kelas;HP)"_s.arg(missing.join(u", "_s)),
         sheet});
    return {};
}

// What one sheet gives: its name, and the class of its rows when it has no class column.
struct SheetContext
{
    QString sheet;
    QString fallbackClass;
};

// The phone of a row: the HP column's, else the landline's when there is no HP column; the first of
// two numbers, with a warning.
QString readPhone(const QString &cell, const TextRow &row, const SheetContext &context, RosterFile &file)
{
    const QStringList phones = Roster::splitPhones(cell);
    QString problem;
    const QString phone = Roster::cleanPhone(phones.constFirst(), &problem);
    if (!problem.isEmpty())
        file.problems.append({row.line, problem, context.sheet});
    else if (phones.size() > 1)
        file.warnings.append(
            {row.line,
             u"%1 phone numbers (%2): the first, %3, is taken"_s.arg(phones.size()).arg(phones.join(u", "_s), phone),
             context.sheet});
    return phone;
}

// One student's row, cleaned, with its problems; none for a row with only a running number or a
// remark.
std::optional<RosterEntry> readEntry(const TextRow &row, const QList<qsizetype> &columns, const SheetContext &context,
                                     RosterFile &file)
{
    const auto cell = [&](int column) {
        const qsizetype c = columns.at(column);
        return c >= 0 ? row.cells.value(c) : QString();
    };
    const QString classCell = columns.at(Class) >= 0 ? cell(Class) : context.fallbackClass;
    if (cell(Number).trimmed().isEmpty() && cell(Name).trimmed().isEmpty() &&
        (columns.at(Class) < 0 || classCell.trimmed().isEmpty()))
        return std::nullopt;
    RosterEntry entry;
    entry.line = row.line;
    entry.sheet = context.sheet;
    const auto problemOf = [&](const QString &text) { file.problems.append({row.line, text, context.sheet}); };
    QString problem;
    entry.number = Roster::cleanNumber(cell(Number), &problem);
    if (!problem.isEmpty())
        problemOf(problem);
    // control characters are checked before cleaning, which would turn some into blanks
    if (hasHiddenCharacters(cell(Name)) || hasHiddenCharacters(classCell))
        problemOf(u"the name or class has control or direction characters in it"_s);
    else if (hasInvisibleCharacters(cell(Name)) || hasInvisibleCharacters(classCell))
        problemOf(u"the name or class has a tab or an invisible character (zero-width space) in it"_s);
    entry.name = Roster::cleanName(cell(Name));
    if (entry.name.isEmpty())
        problemOf(u"no name"_s);
    else if (entry.name.size() > MaxNameLength)
        problemOf(u"the name is longer than %1 characters"_s.arg(MaxNameLength));
    entry.className = Roster::cleanName(classCell);
    static const QRegularExpression dateSerial(u"^[0-9]{5}(\\.[0-9]+)?$"_s);
    if (entry.className.isEmpty() && columns.at(Class) >= 0 && !entry.number.isEmpty() && !entry.name.isEmpty())
        entry.unplaced = true; // a new pupil without a class yet
    else if (entry.className.isEmpty())
        problemOf(u"no class"_s);
    else if (dateSerial.match(entry.className).hasMatch())
        problemOf(u"the class %1 is a date the spreadsheet made of the class name (7-A becomes a date): write the "
                  "class as text"_s.arg(entry.className));
    else if (entry.className.size() > MaxClassLength)
        problemOf(u"the class is longer than %1 characters"_s.arg(MaxClassLength));
    const int phoneColumn = columns.at(Phone) >= 0 ? Phone : Landline;
    entry.phone = readPhone(cell(phoneColumn), row, context, file);
    if (columns.at(Nisn) >= 0) {
        entry.nisn = Roster::cleanNumber(cell(Nisn), &problem);
        if (!cell(Nisn).trimmed().isEmpty() && cell(Nisn).trimmed() != u"-"_s && !problem.isEmpty())
            problemOf(u"NISN: "_s + problem);
        else if (cell(Nisn).trimmed() == u"-"_s)
            entry.nisn.clear();
        // a NISN has ten digits; a spreadsheet that took it for a number dropped its leading zeros
        else if (entry.nisn.size() < 10 &&
                 std::all_of(entry.nisn.cbegin(), entry.nisn.cend(), [](QChar c) { return c.isDigit(); }))
            entry.nisn = entry.nisn.rightJustified(10, u'0');
    }
    entry.gender = Roster::cleanGender(cell(Gender), &problem);
    if (!problem.isEmpty())
        file.warnings.append({row.line, problem + u"; imported without it"_s, context.sheet});
    return entry;
}

// The rows of one sheet (or of a CSV file) into the file's entries; numbers seen twice, also across
// sheets, are problems. False when the sheet has no header.
bool readRows(const TextRows &rows, const SheetContext &context, bool classNeeded, RosterFile &file,
              QHash<QString, QString> &whereOfNumber)
{
    const Header header = findHeader(rows, classNeeded, context.sheet, file);
    if (header.index < 0)
        return false;
    file.hasPhoneColumn = file.hasPhoneColumn || header.columns.at(Phone) >= 0 || header.columns.at(Landline) >= 0;
    file.hasNisnColumn = file.hasNisnColumn || header.columns.at(Nisn) >= 0;
    file.hasGenderColumn = file.hasGenderColumn || header.columns.at(Gender) >= 0;
    // a CSV file's row with more cells than its header: a ';' or ',' left unquoted in a name split
    // it, and every cell after it moved one column on (a name's end read as the class, the class as
    // the phone): never imported shifted
    const qsizetype headerWidth = rows.at(header.index).cells.size();
    for (qsizetype r = header.firstData; r < rows.size(); ++r) {
        const TextRow &row = rows.at(r);
        if (context.sheet.isEmpty() && row.cells.size() > headerWidth &&
            std::any_of(row.cells.cbegin() + headerWidth, row.cells.cend(),
                        [](const QString &c) { return !c.trimmed().isEmpty(); })) {
            file.problems.append({row.line,
                                  u"the row has %1 cells, the header %2: a ';' in a name or class splits it; put "
                                  "that cell in quotes"_s.arg(row.cells.size())
                                      .arg(headerWidth),
                                  context.sheet});
            continue;
        }
        const std::optional<RosterEntry> entry = readEntry(row, header.columns, context, file);
        if (!entry)
            continue;
        if (!entry->number.isEmpty()) {
            const QString key = entry->number.toCaseFolded();
            if (const auto it = whereOfNumber.constFind(key); it != whereOfNumber.cend())
                file.problems.append(
                    {entry->line, u"student number %1 is also on %2"_s.arg(entry->number, *it), context.sheet});
            else
                whereOfNumber.insert(key, file.where(context.sheet, entry->line));
        }
        if (entry->unplaced)
            file.unplaced.append(*entry);
        else
            file.entries.append(*entry);
    }
    return true;
}

} // namespace

RosterFile interpret(const TextRows &rows, const QString &lineWord)
{
    RosterFile file;
    file.lineWord = lineWord;
    if (rows.isEmpty()) {
        file.problems.append({0, u"the file holds no rows"_s, {}});
        return file;
    }
    QHash<QString, QString> whereOfNumber;
    readRows(rows, {}, true, file, whereOfNumber);
    return file;
}

RosterFile interpretSheets(const QList<Sheet> &sheets)
{
    if (sheets.size() == 1 && !sheets.constFirst().hidden)
        return interpret(sheets.constFirst().rows, u"row"_s);
    RosterFile file;
    file.lineWord = u"row"_s;
    QHash<QString, QString> whereOfNumber;
    QList<RosterProblem> unread;
    int read = 0;
    for (const Sheet &sheet : sheets) {
        if (sheet.hidden) {
            // a hidden sheet is a leftover or a helper of the person who made the file, never the roster
            file.warnings.append({0, u"the sheet is hidden in the workbook: not read"_s, sheet.name});
            continue;
        }
        if (sheet.rows.isEmpty())
            continue;
        RosterFile own;
        own.lineWord = file.lineWord;
        const SheetContext context{sheet.name, isDefaultSheetName(sheet.name) ? QString() : sheet.name};
        if (!readRows(sheet.rows, context, context.fallbackClass.isEmpty(), own, whereOfNumber)) {
            for (const RosterProblem &p : std::as_const(own.problems))
                unread.append({0, u"not read: "_s + p.text, sheet.name});
            continue;
        }
        ++read;
        file.entries << own.entries;
        file.unplaced << own.unplaced;
        file.problems << own.problems;
        file.warnings << own.warnings;
        file.hasPhoneColumn = file.hasPhoneColumn || own.hasPhoneColumn;
        file.hasNisnColumn = file.hasNisnColumn || own.hasNisnColumn;
        file.hasGenderColumn = file.hasGenderColumn || own.hasGenderColumn;
    }
    if (read == 0)
        file.problems << (unread.isEmpty() ? QList<RosterProblem>{{0, u"the file holds no rows"_s, {}}} : unread);
    else
        file.warnings << unread;
    return file;
}

RosterFile read(const QString &path)
{
    // a device, a pipe or a folder is no roster (/dev/zero would be read for ever)
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw AppError(u"%1 is not a file"_s.arg(path));
    if (info.size() > MaxRosterBytes)
        throw AppError(u"%1 is larger than a roster can be (%2 MB; a school of 20,000 students is a few MB)"_s.arg(
            path, QString::number(info.size() / (1024 * 1024))));
    // Excel's owner file beside an open workbook: a few bytes naming who has it open
    if (info.fileName().startsWith(u"~$"_s))
        throw AppError(u"%1 is the lock file Excel keeps while %2 is open, not a roster: import %2 itself"_s.arg(
            path, info.fileName().mid(2)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    const QByteArray start = file.peek(8);
    if (start.startsWith("PK")) {
        file.close();
        const XlsxFile workbook(path);
        QList<Sheet> sheets;
        for (int i = 0; i < workbook.sheetNames().size(); ++i)
            sheets.append({workbook.sheetNames().at(i), workbook.isHidden(i) ? TextRows() : workbook.rows(i),
                           workbook.isHidden(i)});
        return interpretSheets(sheets);
    }
    if (start.startsWith("\xD0\xCF\x11\xE0"))
        throw AppError(u"%1 is an old Excel workbook (.xls); save it as .xlsx or as CSV"_s.arg(path));
    try {
        return interpret(CsvFile::parse(file.readAll()));
    } catch (const AppError &e) {
        throw AppError(u"%1: %2"_s.arg(path, e.message()));
    }
}

} // namespace Roster

QString RosterFile::where(const QString &sheet, int line) const
{
    const QString row = u"%1 %2"_s.arg(lineWord).arg(line);
    if (sheet.isEmpty())
        return row;
    return line > 0 ? u"sheet '%1' %2"_s.arg(sheet, row) : u"sheet '%1'"_s.arg(sheet);
}
