/*
 * Builds the web page's HTML as plain strings. Helpers escape text and percent-encode query
 * values, lay out tables, draw two SVG charts that need no script, and format dates in Indonesian.
 * Others wrap a body into a whole document or a WebResponse. Only escaped() turns outside text
 * into safe HTML: table(), document() and classChooser() insert the HTML they are given as it
 * stands, so callers escape cells, bodies and extra fields first. html() and refusal() keep
 * WebResponse's default content type, while redirect() leaves the body empty and sets only
 * Location.
 */
#include "web/webpage.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace WebPage {

namespace {
// hadir, terlambat, sakit, izin, alpha
const QStringList Colours{u"#2e7d32"_s, u"#f9a825"_s, u"#1565c0"_s, u"#6a1b9a"_s, u"#c62828"_s};
} // namespace

// toHtmlEscaped runs first, so the ampersand of the &#39; added afterwards is not escaped a second
// time.
QString escaped(const QString &text)
{
    // Qt's escaping leaves the apostrophe, which closes a value quoted with it
    return text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

QString encoded(const QString &value)
{
    // Percent-encoding yields ASCII bytes only, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString table(const QStringList &header, const QList<QStringList> &rows, const QString &cssClass)
{
    // a wide table scrolls sideways on a phone, the page itself does not
    QString html = cssClass.isEmpty() ? u"<div class=\"scroll\"><table>"_s
                                      : u"<div class=\"scroll\"><table class=\"%1\">"_s.arg(cssClass);
    html += u"<thead><tr>"_s;
    for (const QString &h : header)
        html += u"<th>"_s + h + u"</th>"_s;
    html += u"</tr></thead><tbody>"_s;
    // Each row gets as many cells as it holds; rows shorter than the header are not padded.
    for (const QStringList &row : rows) {
        html += u"<tr>"_s;
        for (const QString &cell : row)
            html += u"<td>"_s + cell + u"</td>"_s;
        html += u"</tr>"_s;
    }
    return html + u"</tbody></table></div>"_s;
}

QString stackedBars(const QList<Bar> &bars, const QStringList &legend)
{
    // The legend's width is estimated at 7 pixels a character, plus 14 for the swatch and 12 of
    // spacing, the same steps lx takes below. For example, five entries of 28 letters in all give
    // 30 + 5·26 + 196 = 356.
    int legendWidth = 30;
    for (const QString &entry : legend)
        legendWidth += 14 + int(entry.size()) * 7 + 12;
    // The chart is at least 320 wide, and grows to 22 a bar plus margins or to the legend's width.
    // Ten bars need 260, so next to the legend above it is 356 wide.
    const int width = std::max({320, int(bars.size()) * 22 + 40, legendWidth});
    const int chartHeight = 160;
    // Starting at 1 keeps the scaling below from dividing by zero when every bar is empty or there
    // are none.
    int largest = 1;
    for (const Bar &b : bars) {
        int sum = 0;
        for (int p : b.parts)
            sum += p;
        largest = std::max(largest, sum);
    }
    QString svg = u"<svg class=\"chart\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"Grafik kehadiran per hari\">"_s
                      .arg(width)
                      .arg(chartHeight + 60);
    int x = 30;
    for (const Bar &b : bars) {
        int y = chartHeight;
        for (int i = 0; i < b.parts.size(); ++i) {
            // Each part is scaled against the largest bar's sum, so that bar fills the 160 pixels:
            // 3 of a largest 12 gives 40. Integer division drops the remainder, so a part too
            // small for a pixel (1 of 200) gives 0 and is not drawn.
            const int h = b.parts.at(i) * chartHeight / largest;
            if (h <= 0)
                continue;
            // Parts stack upward from the baseline in legend order, each rect starting where the
            // one before ended.
            y -= h;
            svg += u"<rect x=\"%1\" y=\"%2\" width=\"16\" height=\"%3\" fill=\"%4\"><title>%5 %6: %7</title></rect>"_s
                       .arg(x)
                       .arg(y)
                       .arg(h)
                       .arg(Colours.value(i, u"#777"_s), escaped(b.label), escaped(legend.value(i)))
                       .arg(b.parts.at(i));
        }
        // The day's label is centred under the 16-wide bar, 8 pixels in from its left edge.
        svg += u"<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"middle\">%3</text>"_s.arg(x + 8)
                   .arg(chartHeight + 14)
                   .arg(escaped(b.label));
        x += 22;
    }
    // The legend row sits below the chart, each swatch followed by its text and advanced by the
    // same estimate used for the width.
    int lx = 30;
    for (int i = 0; i < legend.size(); ++i) {
        svg += u"<rect x=\"%1\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%3\"/>"_s.arg(lx)
                   .arg(chartHeight + 32)
                   .arg(Colours.value(i, u"#777"_s));
        svg += u"<text x=\"%1\" y=\"%2\" font-size=\"11\">%3</text>"_s.arg(lx + 14)
                   .arg(chartHeight + 41)
                   .arg(escaped(legend.at(i)));
        lx += 14 + int(legend.at(i).size()) * 7 + 12;
    }
    return svg + u"</svg>"_s;
}

QString percentLine(const QList<QPair<QString, double>> &points)
{
    // Sized like the bar chart but without a legend: 22 pixels a point, never under 320.
    const int width = std::max(320, int(points.size()) * 22 + 40);
    const int height = 140;
    const int top = 12; // room for the 100% label
    QString svg =
        u"<svg class=\"chart\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"Tren kehadiran\">"_s.arg(width).arg(
            top + height + 30);
    for (int p : {50, 75, 100}) {
        // Grid lines at 50, 75 and 100 percent, measured up from the bottom: 75 gives 12 + 140 −
        // 105 = 47.
        const int y = top + height - p * height / 100;
        svg += u"<line x1=\"28\" y1=\"%1\" x2=\"%2\" y2=\"%1\" stroke=\"#ddd\"/>"_s.arg(y).arg(width - 4);
        svg += u"<text x=\"0\" y=\"%1\" font-size=\"10\">%2%</text>"_s.arg(y + 4).arg(p);
    }
    QString line;
    int x = 38;
    for (const auto &[label, value] : points) {
        // The value is clamped to 0..100 only for placing the point; the tooltip shows it
        // unclamped. For example, 80.5 gives int(112.7) = 112, so y = 40.
        const int y = top + height - int(std::clamp(value, 0.0, 100.0) * height / 100);
        line += u"%1,%2 "_s.arg(x).arg(y);
        svg +=
            u"<circle cx=\"%1\" cy=\"%2\" r=\"3\" fill=\"#2e7d32\"><title>%3: %4%</title></circle>"_s.arg(x).arg(y).arg(
                escaped(label), QString::number(value, 'f', 1));
        svg += u"<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"middle\">%3</text>"_s.arg(x)
                   .arg(top + height + 16)
                   .arg(escaped(label));
        x += 22;
    }
    // The polyline is added only when there is at least one point; the trailing space of the point
    // list is trimmed.
    if (!line.isEmpty())
        svg += u"<polyline points=\"%1\" fill=\"none\" stroke=\"#2e7d32\" stroke-width=\"2\"/>"_s.arg(line.trimmed());
    return svg + u"</svg>"_s;
}

QString dayText(const QDate &date)
{
    // Indonesian day and month names, whatever the system's locale is.
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(date, u"dddd, d MMMM yyyy"_s);
}

QString monthText(const QDate &month)
{
    return QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(month, u"MMMM yyyy"_s);
}

WebResponse html(int status, const QString &body)
{
    WebResponse r;
    r.status = status;
    r.body = body.toUtf8();
    return r;
}

WebResponse redirect(const QString &to)
{
    WebResponse r;
    // With a 303 the browser follows with a GET, so reloading the new page does not post the form
    // again.
    r.status = 303;
    r.headers.append({"Location", to.toUtf8()});
    return r;
}

QString document(const QString &title, const QString &body, const QString &script)
{
    // Only the title is escaped here; the body and the script's file name go in as given, and the
    // script is loaded from /static/ after the body.
    return u"<!doctype html><html lang=\"id\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>%1 · Hadirama</title><link rel=\"icon\" href=\"/static/hadirama.svg\" type=\"image/svg+xml\">"
           "<link rel=\"stylesheet\" href=\"/static/hadirama.css\"></head><body>%2%3"
           "</body></html>"_s.arg(escaped(title), body,
                                  script.isEmpty() ? QString() : u"<script src=\"/static/%1\"></script>"_s.arg(script));
}

WebResponse refusal(int status, const QString &text)
{
    // The message is escaped before it enters the page.
    return html(status, document(u"Ditolak"_s, u"<main><h1>Tidak dapat dibuka</h1><p class=\"error\">%1</p>"
                                               "<p><a href=\"/\">Kembali</a></p></main>"_s.arg(escaped(text))));
}

QString hidden(const QString &name, const QString &value)
{
    // Only the value is escaped; the name is inserted as given.
    return u"<input type=\"hidden\" name=\"%1\" value=\"%2\">"_s.arg(name, escaped(value));
}

// The class chooser of a page: the classes the account may open.
QString classChooser(const QString &action, const QStringList &classes, const QString &current, const QString &extra)
{
    // With fewer than two classes there is nothing to choose, so the current class is shown as a
    // heading only.
    if (classes.size() < 2)
        return u"<h2>Kelas %1</h2>"_s.arg(escaped(current));
    QString options;
    for (const QString &c : classes)
        options += u"<option%1>%2</option>"_s.arg(c == current ? u" selected"_s : QString(), escaped(c));
    // The action and the extra fields are inserted as given.
    return u"<form class=\"chooser\" method=\"get\" action=\"%1\"><label>Kelas <select name=\"kelas\">%2</select>"
           "</label>%3<button type=\"submit\">Buka</button></form>"_s.arg(action, options, extra);
}

QString dayCounts(int present, int late, int sick, int excused, int notHere)
{
    return u"<p class=\"counts\">Hadir <b>%1</b> · Terlambat <b>%2</b> · Sakit <b>%3</b> · Izin <b>%4</b> · "
           "Belum datang <b>%5</b></p>"_s.arg(present)
               .arg(late)
               .arg(sick)
               .arg(excused)
               .arg(notHere);
}

} // namespace WebPage
