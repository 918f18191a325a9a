#pragma once

#include <QStringList>
#include <QTableWidget>

// The rows of a table as the operator reads them: each row's cells joined by "|".
inline QStringList tableRows(const QTableWidget &table)
{
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        rows << cells.join(u'|');
    }
    return rows;
}
