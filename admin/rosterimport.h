#pragma once

#include "admin/rosterfile.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

struct ImportOptions
{
    QString year;        // "2026/2027"
    QString photoFolder; // empty: photos stay as they are
    bool dryRun = false;
    QDate today;       // the import's day: a student new to a year with attendance joins on it
    QDate missingLeft; // valid: the students of the year the file leaves out left on this day
};

struct ImportResult
{
    QList<RosterProblem> problems; // when there are any, nothing was written
    QStringList notes;             // changes and photo notes, one line each, in the file's order
    QStringList warnings;          // what was imported but looks wrong (a phone that cannot be a mobile)
    int added = 0;                 // students new to the database
    int reenrolled = 0;            // students of earlier years enrolled in this one
    int updated = 0;               // name, phone or photo changed
    int moved = 0;                 // in another class of the year than before
    int missing = 0;               // enrolled in the year, not in the file (kept as they are)
    int left = 0;                  // of those, recorded as leaving (ImportOptions::missingLeft)
    int unchanged = 0;
    int photos = 0; // photos stored, new or replaced
    QStringList newClasses;
    bool newYear = false;
    bool madeCurrent = false; // the database had no current year; this one became it
    bool written = false;

    // "12 new, 0 re-enrolled, 3 updated, 1 moved class, 2 not in the file, 1980 unchanged"
    QString summary() const;
};

// Brings a school year's roster in the database to what a roster file says: the year and the
// classes it names are made, each student is enrolled in his class of the year. A student whose
// number the database knows keeps his row (tsiswa) and enrolment (tperiode) and gets the file's
// name, phone and class; attendance already recorded stays his. Students enrolled in the year but
// not in the file are reported and left as they are.
//
// Photos come from PHOTOS/<number>.jpg, .jpeg or .png (any case), scaled to at most 480 pixels
// high and stored as JPEG; a student without a readable photo keeps the one he has.
//
// Nothing is written when the file or the database shows a problem, nor on a dry run; otherwise
// everything is written in one transaction.
class RosterImport
{
public:
    static constexpr int PhotoHeight = 480;

    explicit RosterImport(QString connectionName);

    ImportResult run(const RosterFile &file, const ImportOptions &options); // throws AppError

    // A photo file as the JPEG the database keeps; empty with *problem set when it cannot be read.
    static QByteArray photoJpeg(const QString &path, QString *problem);

private:
    QString m_connectionName;
};
