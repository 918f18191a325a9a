#pragma once

#include "common/queryobject.h"

#include <QObject>

// The station's data sets, with the columns the station relies on declared, each named for what it
// holds (the main window maps these names to its own for the error messages).
class StationQueries : public QObject
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject student;       // the looked-up student, for the student display
    QueryObject recapRows;     // recap rows of the month
    QueryObject dayRows;       // day rows of today
    QueryObject largestKey;    // genkode, the largest key of a table
    QueryObject sheetStudents; // the student list that sheets are made for
    QueryObject missingSheets; // how many students lack a sheet
    QueryObject statements;    // runs the statements without result
};
