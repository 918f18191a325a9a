#include "common/home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Home {

QString resolve(const QStringList &arguments)
{
    QString home;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--home"_s && i + 1 < arguments.size()) {
            home = arguments.at(i + 1);
            break;
        }
        if (arg.startsWith(u"--home="_s)) {
            home = arg.mid(7);
            break;
        }
    }
    if (home.isEmpty())
        home = qEnvironmentVariable("HADIRAMA_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(QFileInfo(home).absoluteFilePath());
}

QString databaseFolder(const QString &home)
{
    return QDir::cleanPath(home + u"/DBFile"_s);
}

QString localDatabaseFile(const QString &home)
{
    return databaseFolder(home) + u"/Hadirama.mdb"_s;
}

QString configFolder(const QString &home)
{
    return QDir::cleanPath(home + u"/Config"_s);
}

QString configFile(const QString &home, const QString &fileName)
{
    return configFolder(home) + u'/' + fileName;
}

void ensureConfigFolder(const QString &home)
{
    QDir dir(home);
    if (!dir.exists(u"Config"_s))
        dir.mkdir(u"Config"_s);
}

} // namespace Home
