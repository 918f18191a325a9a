#pragma once

#include <QList>

class QTableView;

// The look every list of both programs shares: read-only rows selected whole, odd and even rows in
// two greys, a bold grey header band, a narrow row indicator, and the given column widths in pixels.
namespace GridStyle {

void apply(QTableView *grid, const QList<int> &columnWidths);

} // namespace GridStyle
