#pragma once

#include <QString>
#include <QStringList>

// The program folder ("home") and what lies in it: DBFile/Hadirama.mdb and the Config folder.
// The home is --home DIR, else $HADIRAMA_HOME, else the folder of the running program.
namespace Home {

QString resolve(const QStringList &arguments);
QString localDatabaseFile(const QString &home);
QString databaseFolder(const QString &home);
QString configFolder(const QString &home);
QString configFile(const QString &home, const QString &fileName);

// The programs were always shipped with an empty Config folder; make it when it is missing.
// A folder that cannot be made is left for the first settings write to report.
void ensureConfigFolder(const QString &home);

} // namespace Home
