#pragma once

#include <QString>

class QueryObject;

// Finds students whose number or name contains a text; % and _ in the text keep their wildcard
// meaning. A blank text lists every student.
void SearchStudents(QueryObject &list, const QString &text);
