#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

struct SignOff;

// Today's notice about one student, as it is true now: his arrival when he is marked, the excuse
// recorded for the day (in the excuse's own confirmation words) when there is one, else that he
// has not arrived. The daily broadcast, the live arrival notice and the keyword answer all say it
// this way, from the day row as it is when the SMS is composed.
namespace DayNotice {

// What a notice told, as the sent log keeps it (kabar).
inline const QString Arrived = QStringLiteral("masuk");
inline const QString NotArrived = QStringLiteral("belum");
inline const QString Sick = QStringLiteral("sakit");
inline const QString Excused = QStringLiteral("izin");

struct Notice
{
    QString text;
    QString told; // Arrived, NotArrived, Sick or Excused
};

// The notice from a day row's values (null values: no day row, not arrived).
Notice compose(const QVariant &nama, const QVariant &jamMasuk, const QVariant &sakit, const QVariant &izin,
               const QDate &day, const SignOff &signOff);

// The notice of the student numbered noinduk for day, read from his day row; none when he has no
// day row that day. Throws AppError.
std::optional<Notice> read(const QString &connectionName, const QString &noinduk, const QDate &day,
                           const SignOff &signOff);

} // namespace DayNotice
