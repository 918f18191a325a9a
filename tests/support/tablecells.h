#pragma once

#include <QStringList>
#include <QTableWidget>

#include <algorithm>

// The rows of a table as the operator reads them: each row's cells (the first columns of them, when
// given) joined by "|".
inline QStringList tableRows(const QTableWidget &table, int columns = -1)
{
    QStringList rows;
    const int shown = columns < 0 ? table.columnCount() : std::min(columns, table.columnCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < shown; ++c)
            cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}
