#include "common/sqlstatement.h"

#include "common/apperror.h"
#include "common/sqliteconnection.h"
#include "common/transaction.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace {

// Marks the connection of a driver as lost and not yet opened again (the mark lives with the
// connection's driver, which every handle of the connection shares).
constexpr char LostMark[] = "hadiramaConnectionLost";
constexpr char LastTryMark[] = "hadiramaLastReopen";     // when an attempt to reopen last failed
constexpr char LastReasonMark[] = "hadiramaReopenError"; // and why
constexpr qint64 ReopenPauseMs = 1000;
// An SQLite connection closed because its file was removed or replaced: the next statement opens
// the path afresh.
constexpr char MovedMark[] = "hadiramaFileMoved";

// A connection to the database server that is gone (the server restarted, the network dropped).
bool lostConnection(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.driverName() != u"QPSQL"_s)
        return false;
    const QString code = error.nativeErrorCode();
    if (code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s)
        return true;
    const QString text = (error.databaseText() + u' ' + error.driverText()).toLower();
    for (const char *sign : {"server closed the connection", "no connection to the server", "terminating connection",
                             "connection to server was lost", "could not receive data", "could not send data"}) {
        if (text.contains(QLatin1String(sign)))
            return true;
    }
    return false;
}

// The engine's code of a failed statement's error. A lost connection is marked, so the next
// statement opens it afresh even where the driver closed it, and its code is always of class 08,
// so callers may run their work again.
QString failureCode(const QSqlDatabase &db, const QSqlError &error)
{
    if (!lostConnection(db, error))
        return error.nativeErrorCode();
    if (db.driver())
        db.driver()->setProperty(LostMark, true);
    const QString code = error.nativeErrorCode();
    return code.startsWith(u"08"_s) || code.startsWith(u"57P"_s) ? code : u"08006"_s;
}

// A server connection the driver still holds but reports closed: libpq found it broken, also
// where no statement of ours did (while a statement was freed). One the program closed, or never
// opened, holds none.
bool droppedByServer(const QSqlDatabase &db)
{
    if (db.driverName() != u"QPSQL"_s)
        return false;
    const QVariant handle = db.driver()->handle();
    // the driver's PGconn pointer
    return handle.isValid() && handle.metaType().flags().testFlag(QMetaType::IsPointer) &&
           *static_cast<void *const *>(handle.constData()) != nullptr;
}

// Opens a lost server connection again. While the server stays away it is tried at most once
// per ReopenPauseMs whatever the callers do (no busy loop against a server that is starting), and
// the loss and the return are logged once each. *why says why it is not open yet.
bool reopenLost(QSqlDatabase &db, QString *why, const QString &lostBecause = {})
{
    QSqlDriver *driver = db.driver();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 lastTry = driver->property(LastTryMark).toLongLong();
    driver->setProperty(LostMark, true);
    if (lastTry > 0 && now - lastTry < ReopenPauseMs) {
        *why = driver->property(LastReasonMark).toString();
        return false;
    }
    if (lastTry == 0)
        qWarning().noquote() << u"the database server's connection was lost:"_s
                             << (lostBecause.isEmpty() ? u"the driver found it closed"_s : lostBecause);
    db.close();
    if (!db.open()) {
        *why = SqlStatement::errorText(db.lastError()).simplified();
        driver->setProperty(LastTryMark, now);
        driver->setProperty(LastReasonMark, *why);
        return false;
    }
    driver->setProperty(LostMark, false);
    driver->setProperty(LastTryMark, 0);
    qWarning().noquote() << u"the database server's connection was opened again"_s;
    return true;
}

} // namespace

SqlStatement::SqlStatement(const QString &connectionName, const QString &sql, const QString &owner)
    : m_connectionName(connectionName), m_sql(sql)
{
    try {
        ensureOpen(connectionName);
    } catch (const AppError &e) {
        throw AppError((owner.isEmpty() ? QString() : owner + u": "_s) + e.message() + u"\n"_s + sql, e.code());
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // PostgreSQL prepares only queries and data changes; the rest (a table made, a transaction
    // begun, a setting) runs as it stands and takes no values.
    static const QRegularExpression preparable(u"^\\s*(select|insert|update|delete|with|values)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    m_direct = db.driverName() == u"QPSQL"_s && !preparable.match(sql).hasMatch();
    if (!prepare() && !(reopenIfLost() && prepare()))
        throw AppError(errorText(m_query.lastError(), sql), failureCode(db, m_query.lastError()));
}

bool SqlStatement::isOpen(const QString &connectionName)
{
    try {
        ensureOpen(connectionName);
        return true;
    } catch (const AppError &) {
        return false;
    }
}

void SqlStatement::ensureOpen(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (db.driverName() == u"QSQLITE"_s) {
        if (db.isOpen()) {
            const QString moved = SqliteConnection::movedAway(db);
            if (!moved.isEmpty()) {
                // Nothing more is written to, or read from, a file that is no longer the database:
                // what the caller was doing stops here, and the next statement opens the file now
                // at the path.
                qWarning().noquote() << moved;
                db.close();
                db.driver()->setProperty(MovedMark, true);
                throw AppError(moved);
            }
        } else if (db.driver() && db.driver()->property(MovedMark).toBool()) {
            QString error;
            if (!SqliteConnection::reopen(db, &error))
                throw AppError(error);
            db.driver()->setProperty(MovedMark, false);
        }
    } else if (!db.isOpen() && db.driver() && (db.driver()->property(LostMark).toBool() || droppedByServer(db))) {
        // lost: marked so by a failed statement, or found closed by the driver itself (libpq notices
        // a lost connection also while a statement is freed), though the program never closed it
        if (WriteTransaction::isOpen(connectionName)) // its transaction went with it: the caller runs it again
            throw AppError(u"the database server's connection was lost during a transaction"_s, u"08006"_s);
        QString why;
        if (!reopenLost(db, &why))
            throw AppError(u"the database server's connection was lost and is not back yet: "_s + why, u"08006"_s);
    }
    if (!db.isOpen())
        throw AppError(u"the database connection is not open"_s);
}

bool SqlStatement::prepare()
{
    m_query = QSqlQuery(QSqlDatabase::database(m_connectionName, false));
    m_query.setForwardOnly(true); // rows are read once, in order; nothing is cached twice
    return m_direct || m_query.prepare(m_sql);
}

bool SqlStatement::reopenIfLost()
{
    // Outside a transaction a lost server connection is opened afresh and the statement tried
    // once more; inside one the transaction is lost with it, and the error goes to the caller.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!lostConnection(db, m_query.lastError()) || WriteTransaction::isOpen(m_connectionName))
        return false;
    const QSqlError lost = m_query.lastError();
    m_query = QSqlQuery();
    db.close();
    QString why;
    if (!reopenLost(db, &why, errorText(lost).simplified())) {
        // the server is still away: a later statement tries again; the caller learns both why the
        // connection went and why it stays
        throw AppError(errorText(lost, m_sql).simplified() + u"\n"_s + why, u"08006"_s);
    }
    return true;
}

bool SqlStatement::preparationLost() const
{
    // A statement kept prepared while its connection was opened afresh (by another statement):
    // the new session does not know it. Outside a transaction it is prepared again.
    return !m_direct && m_query.lastError().nativeErrorCode() == u"26000"_s &&
           !WriteTransaction::isOpen(m_connectionName);
}

bool SqlStatement::execute(const QVariantMap &bindings)
{
    if (m_direct)
        return m_query.exec(m_sql);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        m_query.bindValue(u':' + it.key(), it.value());
    return m_query.exec();
}

QSqlQuery &SqlStatement::exec(const QVariantMap &bindings)
{
    if (m_direct && !bindings.isEmpty())
        throw AppError(u"this statement takes no values\n"_s + m_sql);
    if (!execute(bindings) && !(reopenIfLost() && prepare() && execute(bindings)) &&
        !(preparationLost() && prepare() && execute(bindings)))
        throw AppError(errorText(m_query.lastError(), m_sql),
                       failureCode(QSqlDatabase::database(m_connectionName, false), m_query.lastError()));
    return m_query;
}

QVariant SqlStatement::execScalar(const QVariantMap &bindings)
{
    QSqlQuery &q = exec(bindings);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

QSqlQuery SqlStatement::run(const QString &connectionName, const QString &sql, const QVariantMap &bindings)
{
    SqlStatement statement(connectionName, sql);
    return std::move(statement.exec(bindings)); // the statement goes; its result lives on
}

QVariant SqlStatement::scalar(const QString &connectionName, const QString &sql, const QVariantMap &bindings)
{
    QSqlQuery q = run(connectionName, sql, bindings);
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

QString SqlStatement::errorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + u": "_s + text;
    return text;
}

QString SqlStatement::errorText(const QSqlError &error, const QString &sql)
{
    return errorText(error) + u"\n"_s + sql.simplified();
}
