#pragma once

#include "web/webapp.h"

#include <QDate>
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

// "Senin, 14 Desember 2026" and "Desember 2026".
QString dayText(const QDate &date);
QString monthText(const QDate &month);
// An answer with a page, and one that sends the browser on (303).
WebResponse html(int status, const QString &body);
WebResponse redirect(const QString &to);
// A whole page: the title, the body (HTML), the one script file it loads, if any.
QString document(const QString &title, const QString &body, const QString &script = {});
// A refusal in the user's words, as a small page of its own.
WebResponse refusal(int status, const QString &text);
// A form's hidden field.
QString hidden(const QString &name, const QString &value);
// The class chooser of a page: the classes the account may open (a heading when it has one).
QString classChooser(const QString &action, const QStringList &classes, const QString &current,
                     const QString &extra = {});
// A day's counts: "Hadir 3 · Terlambat 1 · ...".
QString dayCounts(int present, int late, int sick, int excused, int notHere);

} // namespace WebPage
