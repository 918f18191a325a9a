#pragma once

#include "common/rolereader.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

// How the station's logic reads its database (RoleReader), by the roles student, recapRows,
// dayRows, largestKey, missingSheets, lastSheetDay and statements.
class StationQueries : public RoleReader
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);

    // A new key of an attendance table (tabsenrekap, tabsenharian): its largest kode plus one.
    int nextKey(const QString &table) const;

    // The student the last marking looked up (kodeperiode, noinduk, nama, photo_masuk); empty when
    // the number found none.
    QVariantMap student;
};
