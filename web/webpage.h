#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The web page's HTML, written by hand and small: every text from the database or a request goes
// through escaped() on its way in.
namespace WebPage {

// The text as HTML text or an attribute's value: & < > " ' escaped.
QString escaped(const QString &text);
// A query string's value, percent-encoded.
QString encoded(const QString &value);

// A table: the header's cells and the rows' cells, each cell already HTML.
QString table(const QStringList &header, const QList<QStringList> &rows, const QString &cssClass = {});

// One bar of a stacked chart: a label and its parts, in the order of the legend.
struct Bar
{
    QString label;
    QList<int> parts;
};
// A chart of stacked bars drawn as SVG (no script): a bar a day, its parts in the colours of the
// legend's entries, named below.
QString stackedBars(const QList<Bar> &bars, const QStringList &legend);
// A line of values 0..100 (a percentage a day) drawn as SVG, the labels under it.
QString percentLine(const QList<QPair<QString, double>> &points);

} // namespace WebPage
