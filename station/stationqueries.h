#pragma once

#include "common/rowset.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

// How the station's logic reads its database: on one connection, each read named by its role
// (student, recapRows, dayRows, largestKey, missingSheets) with the columns the station relies on
// declared, so a view that lost a column is said plainly. A window may give its own names of the
// roles, which its errors then begin with ("adosiswa: Field 'photo_masuk' not found").
class StationQueries : public QObject
{
    Q_OBJECT

public:
    explicit StationQueries(const QString &connectionName, QObject *parent = nullptr);

    const QString &connectionName() const { return m_connectionName; }
    void setShownNames(const QHash<QString, QString> &names) { m_shownNames = names; }
    QString shownName(const QString &role) const { return m_shownNames.value(role, role); }

    // The rows a statement of the role gives, its declared columns checked. Throws AppError.
    RowSet read(const QString &role, const QString &sql, const QVariantMap &bindings = {}) const;
    // A statement without result, its errors named by the role. Throws AppError.
    void run(const QString &role, const QString &sql, const QVariantMap &bindings = {}) const;
    // A new key of an attendance table (tabsenrekap, tabsenharian): its largest kode plus one.
    int nextKey(const QString &table) const;

    // The student the last marking looked up (kodeperiode, noinduk, nama, photo_masuk); empty when
    // the number found none.
    QVariantMap student;

private:
    QString m_connectionName;
    QHash<QString, QString> m_shownNames;
};
