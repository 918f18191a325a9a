/*
 * Handles an INI-style file as a list of lines read afresh on every call, so nothing is cached.
 * sectionName and splitEntry sort each line into a header, an entry or neither. readString scans
 * for the key, and writeString edits, inserts or appends one line and writes the whole file back
 * through QSaveFile.
 */
#include "common/inifile.h"

#include "common/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A UTF-8 byte order mark would otherwise stick to the first header and stop it from matching.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The final newline leaves an empty last element; dropping it stops each write from adding one
    // more blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[Name]" gives Name; anything else gives a null string.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool splitEntry(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf(u'=');
    // A ';' further in stays part of the value: "a=b ; c" gives the value "b ; c".
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return false;
    *key = line.left(eq).trimmed();
    QString v = line.mid(eq + 1).trimmed();
    // Only one pair of matching quotes is removed: "'x'" in double quotes reads as 'x'.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::resolvedPath() const
{
    const QFileInfo info(m_path);
    if (info.exists())
        return info.absoluteFilePath();
    // A missing path falls back to a file in the same folder whose name differs only in case
    // (Config.INI for config.ini); otherwise the absolute path is used, which a write then
    // creates.
    const QDir dir = info.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    }
    return info.absoluteFilePath();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QStringList lines = readLines(resolvedPath());
    bool inSection = false;
    for (const QString &line : lines) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            // A later header with the same name starts matching again, so a key in a repeated
            // section is also found; the first match wins.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString path = resolvedPath();
    QStringList lines = readLines(path);
    // Blanks around a value would be lost on reading; quotes keep them, as the profile functions do.
    QString stored = value;
    // Quoting values with outer blanks, or values that start with a quote, makes splitEntry return
    // them unchanged: " a" is stored quoted, and 'x' is stored as "'x'" and read back as 'x'.
    if (value != value.trimmed() || (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\''))))
        stored = u'"' + value + u'"';

    qsizetype sectionAt = -1; // line of the section header
    qsizetype insertAt = -1;  // after the last non-empty line of the section
    qsizetype keyAt = -1;
    QString existingKey;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines.at(i));
        if (!name.isNull()) {
            // Only the first section with this name is edited.
            if (sectionAt >= 0)
                break;
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        QString k, v;
        if (splitEntry(lines.at(i), &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            keyAt = i;
            existingKey = k;
            break;
        }
        // insertAt follows the last non-blank line, so a new key goes before the blank lines that
        // separate sections.
        if (!lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (keyAt >= 0) {
        // The key keeps the spelling it has in the file; only the value changes.
        lines[keyAt] = existingKey + u'=' + stored;
    } else if (sectionAt >= 0) {
        lines.insert(insertAt, key + u'=' + stored);
    } else {
        lines << u'[' + section + u']' << key + u'=' + stored;
    }

    QSaveFile file(path);
    // Where the atomic replace cannot be made, the file is written in place rather than the write
    // failing.
    file.setDirectWriteFallback(true);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        const QByteArray data = (lines.join(u'\n') + u'\n').toUtf8();
        ok = file.write(data) == data.size() && file.commit();
    }
    if (!ok)
        throw AppError(u"Unable to write to %1"_s.arg(QDir::toNativeSeparators(path)));
}
