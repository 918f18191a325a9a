#pragma once

#include <QString>

class QueryObject;

// New keys of the attendance tables: the table's largest kode plus one (1 on an empty table),
// read through the query object largestKey, which declares the integer column genkode.
int nextKey(QueryObject &largestKey, const QString &table);
