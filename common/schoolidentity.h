#pragma once

#include <QString>

// The school's own name, kept once in its database (hadirama_setting 'nama_sekolah' and
// 'penutup_sekolah'): the last line of every SMS to parents and the headers of the reports.
// hadirama-admin school sets it; a demo school has a demo name.
struct SchoolIdentity
{
    QString name;
    QString signOff;                      // the SMS's last line when it should differ from the name; may be empty
    static constexpr int MaxLength = 100; // of each, refused beyond by write()

    bool isSet() const { return !name.trimmed().isEmpty(); }
    // The line that ends an SMS: the sign-off when one is set, else the name; empty while unnamed.
    QString signOffLine() const { return signOff.trimmed().isEmpty() ? name.trimmed() : signOff.trimmed(); }

    // Throws AppError; a database that keeps no name gives an empty identity.
    static SchoolIdentity read(const QString &connectionName);
    // Sets both values (an empty sign-off removes it). Throws AppError.
    void write(const QString &connectionName) const; // throws AppError (a name beyond MaxLength)
};

// What the school office's forms carry besides the name (hadirama_setting 'kop_*', 'jam_masuk',
// 'toleransi_terlambat'): the letterhead's lines, the principal who signs, the place of the
// signature, and the school day's start with its grace, after which an arrival is late.
struct SchoolOffice
{
    QString government; // "PEMERINTAH KABUPATEN SLEMAN"
    QString office;     // "DINAS PENDIDIKAN"
    QString npsn;
    QString address;
    QString place; // the town before the date of a signature
    QString principal;
    QString principalNip;
    QString start;        // "07:00", empty while none is set: nobody is late
    int graceMinutes = 0; // minutes after the start an arrival is still on time

    // Whether an arrival time as the database writes it ("07.15.32" or "07:15:32") is late.
    bool isLate(const QString &arrival) const;
    // "07:00" from "7:00", "07.00", "0700"; empty when the text is no time of day.
    static QString timeOfDay(const QString &text);

    static SchoolOffice read(const QString &connectionName); // throws AppError
    void write(const QString &connectionName) const;         // empty values are removed; throws AppError
};
