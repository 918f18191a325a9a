#pragma once

#include "common/queryobject.h"

#include <QObject>

// The SMS centre's data sets for the keyword auto-reply, with the columns it relies on declared,
// each named for what it holds (the main window maps these names to its own for error messages).
class SmsCentreQueries : public QObject
{
    Q_OBJECT

public:
    explicit SmsCentreQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject currentYear; // the row kode = 1 of tsthnpelajaran, the current school year
    QueryObject sender;      // the student whose parent sent the SMS
    QueryObject dayRow;      // the daily keyword's day row
    QueryObject recapRow;    // the monthly keyword's recap row
};
