#pragma once

#include <QString>

class Clock;
class StationQueries;

// Marks a student present from the number typed or scanned into the number box: the recap row's
// column of today is set to 1 and today's day row gets the arrival time and counts as present. A
// listed student who lacks either row (enrolled after the sheets were made) gets it in the same
// transaction. The looked-up student stays in the queries' student for the student display.
class Marking
{
public:
    Marking(StationQueries &queries, const Clock &clock);

    struct Outcome
    {
        enum Kind { Blank, NotFound, Marked };
        Kind kind = Blank;
        bool rowsCreated = false; // the student's recap or day row had to be made
    };

    // Throws AppError on a database failure; the marking then leaves both rows as they were.
    Outcome mark(const QString &boxText);

private:
    StationQueries &m_queries;
    const Clock &m_clock;
};
