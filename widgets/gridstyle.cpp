/*
 * Sets up a table view with the grid look all lists share, and supplies the header texts for grid
 * models. apply sets the view's behaviour, palette, header style sheet and fixed sizes once. A
 * model's headerData forwards to headerData here, so captions are centred and row indicators stay
 * blank.
 */
#include "widgets/gridstyle.h"

#include "widgets/style.h"

#include <QHeaderView>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace GridStyle {

void apply(QTableView *grid, const QList<int> &columnWidths)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setFont(Style::tahoma(11)); // a date fits its 76-pixel column
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, Style::lighterGrey());
    palette.setColor(QPalette::AlternateBase, Style::headerGrey());
    grid->setPalette(palette);
    // Both headers get the same style sheet, so the narrow row indicator matches the caption band;
    // its grey is the same as the alternate row colour.
    const QString headerStyle = u"QHeaderView::section { background: %1; font-weight: bold; font-size: 12px; "
                                "border: 0; border-right: 1px solid #b0b0b0; border-bottom: 1px solid #b0b0b0; "
                                "padding: 2px; }"_s.arg(Style::headerGrey().name());
    grid->horizontalHeader()->setStyleSheet(headerStyle);
    grid->verticalHeader()->setStyleSheet(headerStyle);
    grid->horizontalHeader()->setFont(Style::tahoma(12, true));
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->setSortingEnabled(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setFixedWidth(12); // the row indicator
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Only the first columnWidths.size() columns get a width; any other column keeps the header's
    // default.
    for (int i = 0; i < columnWidths.size(); ++i)
        grid->setColumnWidth(i, columnWidths.at(i));
    grid->horizontalHeader()->setStretchLastSection(false); // every column keeps its width
}

QVariant headerData(const QStringList &captions, int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && section >= 0 && section < captions.size()) {
        if (role == Qt::DisplayRole)
            return captions.at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
    }
    // An empty string rather than no value keeps the view from printing its own row numbers in the
    // 12-pixel indicator.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return {};
}

} // namespace GridStyle
