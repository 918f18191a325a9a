#include "common/transaction.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QSqlDatabase>

using namespace Qt::StringLiterals;

WriteTransaction::WriteTransaction(QString connectionName) : m_connectionName(std::move(connectionName))
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        throw AppError(u"the database connection is not open"_s);
    exec(db.driverName() == u"QSQLITE"_s ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
    m_active = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_active)
        return;
    try {
        exec(u"ROLLBACK"_s);
    } catch (const AppError &) {
        // The engine already rolled back (a failed statement can end the transaction itself).
    }
}

void WriteTransaction::commit()
{
    exec(u"COMMIT"_s);
    m_active = false;
}

void WriteTransaction::exec(const QString &statement)
{
    SqlStatement::run(m_connectionName, statement).finish();
}
