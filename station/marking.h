#pragma once

#include <QString>

class Clock;
class StationQueries;

// Marks a student present from the number typed or scanned into the number box: the recap row's
// column of today is set to 1 and today's day row gets the arrival time and counts as present.
// Marking never creates rows; a student without one of the two rows is marked in the other.
// The looked-up student stays in adosiswa for the student display.
class Marking
{
public:
    Marking(StationQueries &queries, const Clock &clock);

    struct Outcome
    {
        enum Kind { Blank, NotFound, Marked };
        Kind kind = Blank;
        bool recapSet = false;  // the recap row existed and got today's column
        bool dayRowSet = false; // the day row existed and got the arrival time
    };

    // Throws AppError on a database failure; the marking then leaves both rows as they were.
    Outcome mark(const QString &boxText);

private:
    StationQueries &m_queries;
    const Clock &m_clock;
};
