#pragma once

#include <QImage>
#include <QString>

// The school's logo on the letterhead of its forms, kept in the database (tlogo) so every machine
// that prints the forms has it. Every function throws AppError; the writes run inside the caller's
// transaction.
namespace SchoolLogo {

// Stores the picture in file (PNG or JPEG), at most 600 pixels high.
void store(const QString &connectionName, const QString &file);
void remove(const QString &connectionName);
bool exists(const QString &connectionName);
// The logo, or a null image when none is stored.
QImage read(const QString &connectionName);

} // namespace SchoolLogo
