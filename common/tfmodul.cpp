#include "common/tfmodul.h"

#include "common/apperror.h"
#include "common/home.h"
#include "common/inifile.h"
#include "common/schema.h"
#include "common/sqliteconnection.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
std::atomic<int> instanceCount{0};
const QString LocationSection = u"Lokasi"_s;
const QString LocationKey = u"DBFile"_s;
} // namespace

Tfmodul::Tfmodul(QString home, QObject *parent) : QObject(parent), m_home(std::move(home))
{
    setObjectName(u"fmodul"_s);
    const int n = ++instanceCount;
    m_connectionName = n == 1 ? u"ADOConnection1"_s : u"ADOConnection1#%1"_s.arg(n);
    QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_shareProgram = QStandardPaths::findExecutable(u"net"_s);
}

Tfmodul::~Tfmodul()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Tfmodul::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Tfmodul::isConnected() const
{
    return connection().isOpen();
}

QString Tfmodul::localDatabaseFile() const
{
    return Home::localDatabaseFile(m_home);
}

QString Tfmodul::databaseFolder() const
{
    return Home::databaseFolder(m_home);
}

QString Tfmodul::settingsFile(const QString &fileName) const
{
    return Home::configFile(m_home, fileName);
}

bool Tfmodul::ConnectDatabase(const QString &path)
{
    QSqlDatabase db = connection();
    db.close();
    m_lastConnectError.clear();
    if (!SqliteConnection::open(db, path, false, &m_lastConnectError))
        return false;
    try {
        Schema::upgrade(m_connectionName);
    } catch (const AppError &e) {
        // an older program must not write a newer layout, nor anything a file that is not ours
        m_lastConnectError = e.message();
        qWarning().noquote() << path << u":"_s << e.message();
        db.close();
        return false;
    }
    return true;
}

void Tfmodul::ShareDatabaseFolder()
{
    if (m_shareProgram.isEmpty())
        return;
    const QString folder = QDir::cleanPath(QFileInfo(databaseFolder()).absoluteFilePath());
    // net usershare add NAME PATH COMMENT ACL guest_ok=y
    const QStringList arguments{u"usershare"_s, u"add"_s,        ShareName,      folder,
                                u"Hadirama"_s,  u"Everyone:F"_s, u"guest_ok=y"_s};
    QProcess share;
    share.setProgram(m_shareProgram);
    share.setArguments(arguments);
    share.setStandardInputFile(QProcess::nullDevice());
    share.setStandardOutputFile(QProcess::nullDevice());
    share.setStandardErrorFile(QProcess::nullDevice());
    share.startDetached();
}

QString Tfmodul::StartupDatabasePath(const QString &settingsFileName, bool shareLocalFolder)
{
    const QString local = localDatabaseFile();
    if (QFileInfo::exists(local)) {
        if (shareLocalFolder)
            ShareDatabaseFolder();
        return local;
    }
    return IniFile(settingsFile(settingsFileName)).readString(LocationSection, LocationKey, QString());
}

void Tfmodul::StoreDatabasePath(const QString &settingsFileName, const QString &path)
{
    IniFile(settingsFile(settingsFileName)).writeString(LocationSection, LocationKey, path);
}
