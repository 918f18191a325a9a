/*
 * Keeps one row in hadirama_setting under a fixed name: beat upserts a new word at each call and
 * clear deletes the row. Watch reads that word and calls a centre alive only while the word keeps
 * changing, timed by its own QElapsedTimer.
 */
#include "smscentre/centreheartbeat.h"

#include "common/clock.h"
#include "common/sqlstatement.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace CentreHeartbeat {

namespace {
const QString Name = u"pesanara.hidup"_s;

QString word(const QString &connectionName)
{
    return SqlStatement::scalar(connectionName, u"select value from hadirama_setting where name = :name"_s,
                                {{u"name"_s, Name}})
        .toString();
}
} // namespace

void beat(const QString &connectionName, const Clock &clock)
{
    // this run's own mark and count: two runs, or a clock set back, never repeat a word
    static const QString run = QString::number(QRandomGenerator::global()->generate64(), 36);
    // The count is shared by every call in the process and is atomic, so beats from several
    // threads still get distinct numbers.
    static std::atomic<qint64> count{0};
    SqlStatement::run(connectionName,
                      u"insert into hadirama_setting (name, value) values (:name, :value) on conflict (name) do "
                      "update set value = excluded.value"_s,
                      {{u"name"_s, Name},
                       {u"value"_s, u"%1 #%2-%3"_s.arg(clock.now().toString(Qt::ISODateWithMs), run).arg(++count)}})
        .finish();
}

void clear(const QString &connectionName)
{
    SqlStatement::run(connectionName, u"delete from hadirama_setting where name = :name"_s, {{u"name"_s, Name}})
        .finish();
}

bool Watch::hasWord(const QString &connectionName)
{
    return !word(connectionName).isEmpty();
}

bool Watch::alive(const QString &connectionName)
{
    const QString now = word(connectionName);
    if (now.isEmpty())
        return false; // none runs (a centre that stops says so)
    // The first look has nothing to compare with, so it polls every 250 ms for up to 11 s (two
    // intervals and a second) until the word changes; a word that turns empty counts as no centre.
    if (!m_looked) {
        m_looked = true;
        m_word = now;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2 * IntervalMs + 1000) {
            QThread::msleep(250);
            const QString next = word(connectionName);
            if (next != m_word) {
                m_word = next;
                m_moved.start();
                return !next.isEmpty();
            }
        }
        return false;
    }
    // Later looks compare only with the word seen last: a change restarts the timer, and the
    // centre is alive while that change is at most 20 s old.
    if (now != m_word) {
        m_word = now;
        m_moved.start();
    }
    // m_moved stays invalid after a first look that never saw the word move, until a later look
    // sees it change.
    return m_moved.isValid() && m_moved.elapsed() <= FreshSeconds * 1000;
}

} // namespace CentreHeartbeat
