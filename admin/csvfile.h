#pragma once

#include "admin/textrows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading and writing CSV text through libcsv.
//
// Reading: UTF-8 with or without a byte order mark (UTF-16 with its mark, as "Unicode text" is
// saved, is taken too); the separator is found on the first line that is not blank: a leading
// "sep=X" line names it, else the one of ';', ',' and tab that occurs most often outside quotes
// (',' when none does). Quoted fields may hold separators, doubled quotes and line breaks. Lines
// may end in CRLF, LF or a lone CR. Rows whose cells are all empty are left out.
namespace CsvFile {

// The separator the header line uses.
char detectSeparator(const QByteArray &firstLine);

// Splits CSV text into rows, each with the line it starts on. Throws AppError for text that is not
// UTF-8 or a quoted field that never ends, naming the line.
TextRows parse(QByteArray data);

// Reads a CSV file. Throws AppError.
TextRows read(const QString &path);

// One field of CSV: quoted when it holds the separator, a quote, a line break or blanks at its ends;
// a text that starts with = + - @, a tab or a CR gets a leading apostrophe, so that a spreadsheet
// opening the file shows it rather than running it as a formula.
QByteArray field(const QString &text, char separator);

// One line of CSV with separator, ending in CRLF.
QByteArray line(const QStringList &fields, char separator);

} // namespace CsvFile
