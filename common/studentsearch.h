#pragma once

#include "common/rowset.h"

#include <QString>

// The list of students (qrdaftarsiswa) a search shows: kodeperiode, noinduk, nama, kelas.
namespace StudentSearch {

QList<FieldDef> fields();

// The students whose number or name contains a text; % and _ in the text keep their wildcard
// meaning. A blank text lists every student. Errors begin with name. Throws AppError.
RowSet find(const QString &connectionName, const QString &text, const QString &name = QStringLiteral("ADOQuery1"));

} // namespace StudentSearch
