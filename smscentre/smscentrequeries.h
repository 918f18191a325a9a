#pragma once

#include "common/queryobject.h"

#include <QObject>

// The SMS centre main window's data sets for the keyword auto-reply, with the columns it relies on
// declared.
class SmsCentreQueries : public QObject
{
    Q_OBJECT

public:
    explicit SmsCentreQueries(const QString &connectionName, QObject *parent = nullptr);

    QueryObject adosthnpelajaran; // the row kode = 1 of tsthnpelajaran: the current school year
    QueryObject adosiswa;         // sender lookup
    QueryObject adoabsen;         // daily keyword lookup
    QueryObject adorekap;         // monthly keyword lookup
};
