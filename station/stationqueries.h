#pragma once

#include "common/queryobject.h"

#include <QObject>

// The main window's data sets, with the columns the station relies on declared. Each keeps the name
// the main window gives it as its object name (in the comment); the code names it for what it holds.
class StationQueries : public QObject
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject student;       // adosiswa: the looked-up student, for the student display
    QueryObject recapRows;     // adorekap: recap rows of the month
    QueryObject dayRows;       // adoharian: day rows of today
    QueryObject largestKey;    // adomax: genkode, the largest key of a table
    QueryObject sheetStudents; // adosiswainsert: the student list that sheets are made for
    QueryObject missingSheets; // adocek: how many students lack a sheet
    QueryObject statements;    // ADOQuery1: runs the statements without result
};
