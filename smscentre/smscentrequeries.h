#pragma once

#include "common/rowset.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// How the keyword auto-reply reads its database: on one connection, each read named by its role
// (currentYear, sender, dayRow, recapRow) with the columns it relies on declared. A window may give
// its own names of the roles, which the errors then begin with.
class SmsCentreQueries : public QObject
{
    Q_OBJECT

public:
    explicit SmsCentreQueries(const QString &connectionName, QObject *parent = nullptr);

    const QString &connectionName() const { return m_connectionName; }
    void setShownNames(const QHash<QString, QString> &names) { m_shownNames = names; }
    QString shownName(const QString &role) const { return m_shownNames.value(role, role); }

    // The rows a statement of the role gives, its declared columns checked. Throws AppError.
    RowSet read(const QString &role, const QString &sql, const QVariantMap &bindings = {}) const;

    // The current school year (the row kode = 1 of tsthnpelajaran), read afresh; 0 when none is set.
    // Throws AppError.
    int readCurrentYear();
    // The one read last, read now when none was.
    int currentYear();

private:
    QString m_connectionName;
    QHash<QString, QString> m_shownNames;
    std::optional<int> m_currentYear;
};
