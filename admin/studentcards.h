#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Student cards to scan at the station: ID-1 cards (85.6 x 54 mm), ten to an A4 page with cutting
// marks, each with the school's name, the photo (or the initials picture the station shows), name,
// class, school year and No. Induk, and the number as a Code 128 barcode (or a QR code) that a
// scanner types back exactly.
namespace StudentCards {

struct Card
{
    QString number; // noinduk
    QString name;
    QString className;
    QByteArray photo; // as stored; empty for none
};

struct Sheet
{
    QString school;   // the school's name; empty draws none
    QString yearName; // "2026/2027"
    bool qr = false;  // a QR code beside the Code 128 barcode
};

inline constexpr int CardsPerPage = 10;

// The cards of the students of the school year yearKode, in class and name order; only those of
// className and of numbers when given. A number the year does not know throws AppError naming it.
QList<Card> select(const QString &connectionName, int yearKode, const QString &className = {},
                   const QStringList &numbers = {});

// The sheet of the school year yearKode: the school's name and the year's. Throws AppError.
Sheet sheetFor(const QString &connectionName, int yearKode, bool qr = false);

// Draws page (0-based) of the cards on painter, whose device has dotsPerMm dots per millimetre
// and the size of an A4 page.
void drawPage(QPainter &painter, double dotsPerMm, const QList<Card> &cards, int page, const Sheet &sheet);

// Page (0-based) of the cards as a picture at dotsPerMm dots per millimetre, as a printer would
// put it on paper.
QImage pageImage(const QList<Card> &cards, int page, const Sheet &sheet, double dotsPerMm);

// A name in its box on the card (above the class line): the type, 9 points down to 6.5, and the
// text, shortened at a word with "…" when even the smallest type does not hold it. A whole line
// is never cut by the box's edge.
struct FittedName
{
    QFont font;
    QString text;
};
FittedName fitName(const QString &name, const QRectF &box, QPaintDevice *device);

// Writes the cards as a PDF; the file appears only when complete. Throws AppError.
void writePdf(const QList<Card> &cards, const Sheet &sheet, const QString &path);

} // namespace StudentCards
