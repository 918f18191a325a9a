#pragma once

#include "common/queryobject.h"

#include <QObject>

// The SMS centre main window's data sets for the keyword auto-reply, with the columns it relies on
// declared. Each keeps the main window's name for it as its object name (in the comment).
class SmsCentreQueries : public QObject
{
    Q_OBJECT

public:
    explicit SmsCentreQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject currentYear; // adosthnpelajaran: the row kode = 1 of tsthnpelajaran, the current school year
    QueryObject sender;      // adosiswa: the student whose parent sent the SMS
    QueryObject dayRow;      // adoabsen: the daily keyword's day row
    QueryObject recapRow;    // adorekap: the monthly keyword's recap row
};
