#include "common/home.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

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
    // Qt's parser reads --home DIR and --home=DIR; the program's other options are its own
    QCommandLineParser parser;
    const QCommandLineOption homeOption(u"home"_s, QString(), u"DIR"_s);
    parser.addOption(homeOption);
    parser.parse(arguments);
    return fromOption(parser.value(homeOption), programFolder);
}

QString fromOption(const QString &given)
{
    return fromOption(given, QCoreApplication::applicationDirPath());
}

QString fromOption(const QString &given, const QString &programFolder)
{
    QString home = given;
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

namespace {
QByteArray g_runtimeFolder;              // made by this process, removed as it ends
char g_runtimeFolderPath[PATH_MAX] = {}; // the same, for a signal handler

void removeRuntimeFolder()
{
    if (!g_runtimeFolder.isEmpty())
        QDir(QString::fromLocal8Bit(g_runtimeFolder)).removeRecursively();
}

// A signal that ends the process without a handler of the program's own (Ctrl+C, a closed pipe
// as in "--help | head", a kill): the folder, empty unless Qt put a file in it, goes first.
extern "C" void removeRuntimeFolderAndDie(int signal)
{
    ::rmdir(g_runtimeFolderPath);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void removeOnFatalSignals()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue; // ignored or handled: the program's own way of ending stays
        struct sigaction remove = {};
        remove.sa_handler = removeRuntimeFolderAndDie;
        sigemptyset(&remove.sa_mask);
        ::sigaction(signal, &remove, nullptr);
    }
}
} // namespace

void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !g_runtimeFolder.isEmpty())
        return;
    // a folder of this process's own (mkdtemp makes it private to the user), gone when it ends
    const QByteArray temporary = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = temporary + "/hadirama-runtime-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return; // Qt's own warning stays the truth
    g_runtimeFolder = pattern;
    if (size_t(pattern.size()) < sizeof g_runtimeFolderPath)
        std::memcpy(g_runtimeFolderPath, pattern.constData(), size_t(pattern.size()) + 1);
    qputenv("XDG_RUNTIME_DIR", g_runtimeFolder);
    std::atexit(removeRuntimeFolder);
    removeOnFatalSignals();
}

} // namespace Home
