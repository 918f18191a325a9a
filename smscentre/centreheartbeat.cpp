#include "smscentre/centreheartbeat.h"

#include "common/clock.h"
#include "common/sqlstatement.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace CentreHeartbeat {

namespace {
const QString Name = u"pesanara.hidup"_s;
}

void beat(const QString &connectionName, const Clock &clock)
{
    SqlStatement::run(connectionName,
                      u"insert into hadirama_setting (name, value) values (:name, :value) on conflict (name) do "
                      "update set value = excluded.value"_s,
                      {{u"name"_s, Name}, {u"value"_s, clock.now().toString(Qt::ISODateWithMs)}})
        .finish();
}

void clear(const QString &connectionName)
{
    SqlStatement::run(connectionName, u"delete from hadirama_setting where name = :name"_s, {{u"name"_s, Name}})
        .finish();
}

bool alive(const QString &connectionName, const Clock &clock)
{
    const QDateTime said = QDateTime::fromString(
        SqlStatement::scalar(connectionName, u"select value from hadirama_setting where name = :name"_s,
                             {{u"name"_s, Name}})
            .toString(),
        Qt::ISODateWithMs);
    if (!said.isValid())
        return false;
    const qint64 age = said.secsTo(clock.now());
    return age >= -FreshSeconds && age <= FreshSeconds;
}

} // namespace CentreHeartbeat
