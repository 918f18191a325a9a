#pragma once

#include "common/rowset.h"

#include <QHash>
#include <QObject>
#include <QString>

// How a part of the logic reads its database: on one connection, each read named by its role with
// the columns the role relies on declared (given by the part), so a view that lost a column is said
// plainly. A window may give its own names of the roles, which the errors then begin with
// ("adosiswa: Field 'photo_masuk' not found").
class RoleReader : public QObject
{
    Q_OBJECT

public:
    using Declarations = QHash<QString, QList<FieldDef>>;

    RoleReader(const QString &connectionName, const Declarations &declarations, QObject *parent = nullptr);

    const QString &connectionName() const { return m_connectionName; }
    void setShownNames(const QHash<QString, QString> &names) { m_shownNames = names; }
    QString shownName(const QString &role) const { return m_shownNames.value(role, role); }

    // The rows a statement of the role gives, its declared columns checked. Throws AppError.
    RowSet read(const QString &role, const QString &sql, const QVariantMap &bindings = {}) const;
    // A statement without result, its errors named by the role. Throws AppError.
    void run(const QString &role, const QString &sql, const QVariantMap &bindings = {}) const;

private:
    QString m_connectionName;
    const Declarations &m_declarations;
    QHash<QString, QString> m_shownNames;
};
