#pragma once

#include <QString>

class QueryObject;

// Declares on a student list the columns of the list of students (qrdaftarsiswa) it shows:
// kodeperiode, noinduk, nama, kelas.
void DeclareStudentListFields(QueryObject &list);
// Finds students whose number or name contains a text; % and _ in the text keep their wildcard
// meaning. A blank text lists every student.
void SearchStudents(QueryObject &list, const QString &text);
