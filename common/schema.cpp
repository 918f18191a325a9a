#include "schema.h"

#include "apperror.h"
#include "transaction.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace Schema {

QStringList statements(const QString &script)
{
    QStringList result;
    QString current;
    const QStringList lines = script.split(u'\n');
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"--"_s))
            continue;
        current += line + u'\n';
        if (t.endsWith(u';')) {
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

void create(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const QString dialect = db.driverName() == u"QPSQL"_s ? u"postgresql"_s : u"sqlite"_s;
    QFile file(u":/hadirama/sql/%1/schema.sql"_s.arg(dialect));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"the %1 schema is not built into this program"_s.arg(dialect));
    const QStringList list = statements(QString::fromUtf8(file.readAll()));

    WriteTransaction transaction(connectionName);
    QSqlQuery q(db);
    for (const QString &statement : list) {
        if (!q.exec(statement))
            throw AppError(q.lastError().text() + u"\n"_s + statement);
    }
    transaction.commit();
}

int version(const QString &connectionName)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (!q.exec(u"SELECT max(version) FROM hadirama_schema"_s) || !q.next())
        return 0;
    return q.value(0).toInt();
}

} // namespace Schema
