#include "common/home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Home {

QString resolve(const QStringList &arguments)
{
    return resolve(arguments, QCoreApplication::applicationDirPath());
}

QString resolve(const QStringList &arguments, const QString &programFolder)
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
    if (home.isEmpty()) {
        const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
        const QString installed = installFolder();
        if (QFileInfo(folder).isWritable() && (installed.isEmpty() || folder != installed))
            home = folder;
        else {
            home = userDataFolder();
            QDir().mkpath(home); // one that cannot be made is reported when the database is opened
        }
    }
    return QDir::cleanPath(QFileInfo(home).absoluteFilePath());
}

QString installFolder()
{
#ifdef HADIRAMA_INSTALL_BINDIR
    return QDir::cleanPath(QStringLiteral(HADIRAMA_INSTALL_BINDIR));
#else
    return QString();
#endif
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/hadirama"_s;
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

void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    QByteArray user = qgetenv("USER");
    const QByteArray path =
        "/tmp/runtime-" + (user.isEmpty() ? QByteArray::number(::getuid()) : user.replace('/', '_'));
    ::mkdir(path.constData(), 0700);
    struct stat st = {};
    // only a folder of our own that nobody else may enter; else Qt's own warning stays the truth
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) == 0)
        qputenv("XDG_RUNTIME_DIR", path);
}

} // namespace Home
