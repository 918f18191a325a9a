#include "common/databaselocation.h"

#include "common/databaseconnection.h"
#include "common/home.h"
#include "common/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
const QString LocationSection = u"Lokasi"_s;
const QString LocationKey = u"DBFile"_s;
} // namespace

QString DatabaseLocation::localDatabaseFile() const
{
    return Home::localDatabaseFile(m_home);
}

QString DatabaseLocation::databaseFolder() const
{
    return Home::databaseFolder(m_home);
}

QString DatabaseLocation::settingsFile(const QString &fileName) const
{
    return Home::configFile(m_home, fileName);
}

QString DatabaseLocation::startupPath(const QString &settingsFileName) const
{
    const QString local = localDatabaseFile();
    if (QFileInfo::exists(local))
        return local;
    return IniFile(settingsFile(settingsFileName)).readString(LocationSection, LocationKey, QString());
}

void DatabaseLocation::store(const QString &settingsFileName, const QString &path) const
{
    IniFile ini(settingsFile(settingsFileName));
    ini.writeString(LocationSection, LocationKey, path);
    // a server's password in the location is for this user's eyes only
    if (DatabaseConnection::isServer(path) && !QUrl(path).password().isEmpty())
        QFile::setPermissions(ini.resolvedPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
