#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

class Clock;
class StationQueries;

// How a new day row counts a student who is never marked.
enum class SheetKind {
    AbsentByDefault, // "Absensi": alpha 1, masuk 0
    PresentByDefault // "Presensi ": alpha 0, masuk 1
};

// Makes the attendance sheets: a recap row per student for the month and a day row per student
// for today. Each level gives a row to every listed student who lacks one, in one transaction:
// a failure leaves that level as it was and the next run completes it; rows that exist are never
// touched. Keys continue after the table's largest kode, one per new row, in list order. Another
// station making the same sheets at the same moment waits for this one and then finds them made.
class SheetCreator
{
public:
    SheetCreator(StationQueries &queries, const Clock &clock);

    struct Missing
    {
        int recapRows = 0; // listed students without a recap row for this month
        int dayRows = 0;   // listed students without a day row for today
        QString holiday;   // why today is no school day (a holiday, a weekend): no sheets are offered
        // A later day already has sheets: the computer's date went back, and no sheets are made
        // for a day before the last one made.
        QDate laterDay;
        // Whether sheets are to be offered: some are missing, today is no holiday and not behind.
        bool any() const { return holiday.isEmpty() && !laterDay.isValid() && (recapRows > 0 || dayRows > 0); }
    };
    Missing missingSheets();

    int createRecapRows();             // returns the number of new rows; throws AppError
    int createDayRows(SheetKind kind); // returns the number of new rows; throws AppError

    struct Created
    {
        int recapRows = 0;
        int dayRows = 0;
    };
    // The recap level, then the day level; refused (AppError) for a day before the last day with
    // sheets.
    Created create(SheetKind kind);

private:
    QDate lastSheetDay();                      // the latest day with day rows; null when none
    QString monthKey(const QDate &date) const; // in the database's language
    // Runs one level's insert in its own write transaction; the number of rows it made.
    // Inserts into table (columns) the values for every listed student whose row is missing (a
    // condition on p, the enrolment); the number of rows made.
    int insertMissing(const QString &table, const QString &columns, const QString &values, const QString &missing,
                      const QVariantMap &bindings);

    StationQueries &m_queries;
    const Clock &m_clock;
};
