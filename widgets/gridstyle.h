#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class QTableView;

// The look every list of both programs shares: read-only rows selected whole, odd and even rows in
// two greys, a bold grey header band, a narrow row indicator, and the given column widths in pixels.
namespace GridStyle {

void apply(QTableView *grid, const QList<int> &columnWidths);

// What a grid model's header shows: the columns' captions centred, and a row indicator without
// numbers (the "No." column numbers the rows).
QVariant headerData(const QStringList &captions, int section, Qt::Orientation orientation, int role);

} // namespace GridStyle
