#pragma once

#include <QList>
#include <QStringList>

// A row of a table read from a file, with the line (CSV) or row number (XLSX) it starts on, which
// is how problems are reported to the person who made the file.
struct TextRow
{
    int line = 0;
    QStringList cells;
};

using TextRows = QList<TextRow>;
