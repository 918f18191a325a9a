#include "common/schoolidentity.h"

#include "common/sqlstatement.h"
#include "common/transaction.h"

using namespace Qt::StringLiterals;

namespace {
const QString NameKey = u"nama_sekolah"_s;
const QString SignOffKey = u"penutup_sekolah"_s;

void store(const QString &connectionName, const QString &key, const QString &value)
{
    SqlStatement::run(connectionName, u"DELETE FROM hadirama_setting WHERE name = :name"_s, {{u"name"_s, key}})
        .finish();
    if (!value.trimmed().isEmpty())
        SqlStatement::run(connectionName, u"INSERT INTO hadirama_setting (name, value) VALUES (:name, :value)"_s,
                          {{u"name"_s, key}, {u"value"_s, value.trimmed()}})
            .finish();
}
} // namespace

SchoolIdentity SchoolIdentity::read(const QString &connectionName)
{
    SchoolIdentity identity;
    QSqlQuery q =
        SqlStatement::run(connectionName, u"SELECT name, value FROM hadirama_setting WHERE name IN (:name, :signoff)"_s,
                          {{u"name"_s, NameKey}, {u"signoff"_s, SignOffKey}});
    while (q.next()) {
        if (q.value(0).toString() == NameKey)
            identity.name = q.value(1).toString();
        else
            identity.signOff = q.value(1).toString();
    }
    return identity;
}

void SchoolIdentity::write(const QString &connectionName) const
{
    WriteTransaction transaction(connectionName);
    store(connectionName, NameKey, name);
    store(connectionName, SignOffKey, signOff);
    transaction.commit();
}
