#include "common/tfmodul.h"

#include "common/databaseconnection.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

Tfmodul::Tfmodul(QString home, QObject *parent) : QObject(parent), m_location(std::move(home))
{
    setObjectName(u"fmodul"_s);
}

void Tfmodul::ShareDatabaseFolder()
{
    // a database server is reached over the network already; there is no folder to share
    if (DatabaseConnection::isServer(databasePath()))
        return;
    m_share.share(databaseFolder());
}

QString Tfmodul::StartupDatabasePath(const QString &settingsFileName, bool shareLocalFolder)
{
    if (shareLocalFolder && QFileInfo::exists(localDatabaseFile()))
        ShareDatabaseFolder();
    return m_location.startupPath(settingsFileName);
}
