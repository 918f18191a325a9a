#include "common/tfmodul.h"

#include "common/apperror.h"
#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/inifile.h"
#include "common/schema.h"
#include "common/sqlstatement.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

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
    return SqlStatement::isOpen(m_connectionName); // a server connection that was lost is tried again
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
    connection().close();
    m_databasePath.clear();
    m_lastConnectError.clear();
    m_lastConnectDetail.clear();
    DatabaseConnection::Options options;
    options.requireOurs = true; // a database that is not ours is refused as it is
    QString text;
    DatabaseConnection::Failure failure = DatabaseConnection::Failure::None;
    if (!DatabaseConnection::open(m_connectionName, path, options, &text, &failure)) {
        QString why = reason(failure);
        if (DatabaseConnection::isServer(path) && failure == DatabaseConnection::Failure::Missing)
            why = u"Database tidak ditemukan di server"_s;
        else if (DatabaseConnection::isServer(path) && failure == DatabaseConnection::Failure::NotOurs)
            why = u"Database di server ini bukan database Hadirama"_s;
        // the operator reads the reason; the engine's own words go to the log
        m_lastConnectError = why;
        m_lastConnectDetail = text;
        qWarning().noquote() << u"database"_s << DatabaseConnection::shown(path) << u":"_s << text;
        return false;
    }
    QSqlDatabase db = connection();
    try {
        Schema::upgrade(m_connectionName);
    } catch (const AppError &e) {
        // an older program must not write a newer layout
        const bool newer = e.message().contains(u"newer version"_s);
        m_lastConnectError =
            newer ? u"Database dibuat oleh versi Hadirama yang lebih baru"_s : reason(SqliteConnection::Failure::Other);
        m_lastConnectDetail = e.message();
        qWarning().noquote() << DatabaseConnection::shown(path) << u":"_s << e.message();
        db.close();
        return false;
    }
    m_databasePath = path;
    return true;
}

QString Tfmodul::reason(SqliteConnection::Failure failure)
{
    using F = SqliteConnection::Failure;
    switch (failure) {
    case F::NoPath:
        return u"Lokasi database belum diisi"_s;
    case F::Missing:
        return u"Berkas database tidak ditemukan"_s;
    case F::NotReadable:
        return u"Tidak ada izin membaca berkas database"_s;
    case F::NotWritable:
        return u"Tidak ada izin menulis berkas database atau foldernya"_s;
    case F::NotADatabase:
    case F::NotOurs:
        return u"Berkas ini bukan database Hadirama"_s;
    case F::DiskFull:
        return u"Disk penuh"_s;
    case F::ServerUnreachable:
        return u"Server database tidak menjawab"_s;
    case F::LoginRefused:
        return u"Server database menolak nama pengguna atau kata sandi"_s;
    case F::Locked:
        return u"Database sedang dipakai program lain"_s;
    case F::Moved:
        return u"Berkas database dihapus atau diganti saat dipakai"_s;
    case F::None:
    case F::Other:
        break;
    }
    return u"Database tidak dapat dibuka"_s;
}

QString Tfmodul::writeProblem(const QString &engineText)
{
    const SqliteConnection::Failure failure = SqliteConnection::classify(engineText);
    return failure == SqliteConnection::Failure::Other ? u"Database menolak perubahan"_s : reason(failure);
}

void Tfmodul::ShareDatabaseFolder()
{
    // a database server is reached over the network already; there is no folder to share
    if (m_shareProgram.isEmpty() || DatabaseConnection::isServer(m_databasePath))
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
    const QString file = settingsFile(settingsFileName);
    IniFile ini(file);
    ini.writeString(LocationSection, LocationKey, path);
    // a server's password in the location is for this user's eyes only
    if (DatabaseConnection::isServer(path) && !QUrl(path).password().isEmpty())
        QFile::setPermissions(ini.resolvedPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
