#pragma once

#include <QString>

// Publishes a folder on the network (Samba's `net usershare`) under the share name "Hadirama",
// full control for everyone and guests allowed, so the stations of a school find the database.
// Started detached and never waited for: a machine without the sharing program, or a failing
// share, goes unnoticed.
class FolderShare
{
public:
    FolderShare(); // the sharing program found on the PATH, if any

    static inline const QString ShareName = QStringLiteral("Hadirama");

    void setProgram(const QString &program) { m_program = program; }
    const QString &program() const { return m_program; }
    void share(const QString &folder) const;

private:
    QString m_program;
};
