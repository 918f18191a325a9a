#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class Clock;

struct DemoOptions
{
    int students = 40;
    int historyDays = 0; // past school days of the current month that get sheets and marks
    bool photos = true;
    quint32 seed = 20260713;
};

// Fills an empty attendance database with a demo school: its name, two school years (the one holding today
// is current), classes, students with Indonesian names, parents' numbers and photos, and
// optionally the sheets of past school days with plausible marks and arrival times, written in the
// database's language.
class DemoSchool
{
public:
    DemoSchool(QString connectionName, const Clock &clock);

    void fill(const DemoOptions &options); // one transaction; throws AppError

    // The demo school's name.
    static inline const QString DemoName = QStringLiteral("SMP Demo Hadirama");

    // A drawn portrait as JPEG: a coloured card with the student's initials.
    static QByteArray drawPhoto(const QString &name, int index);

    // The name of the n-th demo student (0-based); deterministic.
    static QString studentName(int n);

private:
    void addYearsAndClasses(const QDate &today);
    void addStudents(const DemoOptions &options);
    void addHistory(const DemoOptions &options, const QDate &today, const QList<QDate> &days);

    QString m_connectionName;
    const Clock &m_clock;
};
