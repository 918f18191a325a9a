#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>

class Clock;
class StationQueries;

// Marks a student present from the number typed or scanned into the number box: the recap row's
// column of today is set to 1 and today's day row gets the arrival time and counts as present. A
// listed student who lacks either row (enrolled after the sheets were made) gets it in the same
// transaction. The outcome carries the student's name and photo for the student display (the
// queries keep the looked-up student too).
class Marking
{
public:
    Marking(StationQueries &queries, const Clock &clock);

    struct Outcome
    {
        enum Kind { Blank, NotFound, Marked };
        Kind kind = Blank;
        bool rowsCreated = false; // the student's recap or day row had to be made
        QString name;             // the student marked
        QByteArray photo;         // his photo as stored, empty for none
        QDate leftOn;             // NotFound of a student who left the school: the day he left (name set)
    };

    // Throws AppError on a database failure; the marking then leaves both rows as they were.
    Outcome mark(const QString &boxText);

private:
    Outcome markOnServer(const QString &noinduk);
    // The outcome of the student the queries looked up: marked (his name and photo), or not found
    // (and whether he left the school); false for not found.
    // Whether the number found a student (his record: kodeperiode, noinduk, nama, photo_masuk); the
    // outcome says who he is, or why he was not marked.
    bool found(const QString &noinduk, const QVariantMap &student, Outcome &outcome) const;

    StationQueries &m_queries;
    const Clock &m_clock;
};
