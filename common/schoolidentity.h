#pragma once

#include <QString>

// The school's own name, kept once in its database (hadirama_setting 'nama_sekolah' and
// 'penutup_sekolah'): the last line of every SMS to parents and the headers of the reports.
// hadirama-admin school sets it; a demo school has a demo name.
struct SchoolIdentity
{
    QString name;
    QString signOff; // the SMS's last line when it should differ from the name; may be empty

    bool isSet() const { return !name.trimmed().isEmpty(); }
    // The line that ends an SMS: the sign-off when one is set, else the name; empty while unnamed.
    QString signOffLine() const { return signOff.trimmed().isEmpty() ? name.trimmed() : signOff.trimmed(); }

    // Throws AppError; a database that keeps no name gives an empty identity.
    static SchoolIdentity read(const QString &connectionName);
    // Sets both values (an empty sign-off removes it). Throws AppError.
    void write(const QString &connectionName) const;
};
