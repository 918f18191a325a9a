#pragma once

#include "common/queryobject.h"

#include <QObject>

// The main window's data sets, with the columns the station relies on declared.
class StationQueries : public QObject
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject adosiswa;       // the student display: the looked-up student
    QueryObject adorekap;       // recap rows of the month
    QueryObject adoharian;      // day rows of today
    QueryObject adomax;         // genkode: the largest key of a table
    QueryObject adosiswainsert; // the student list that sheets are made for
    QueryObject adocek;         // how many students lack a sheet
    QueryObject ADOQuery1;      // runs the statements without result
};
