/*
 * Checks Home::resolve and Home::installFolder inside a throwaway sandbox that init() makes fresh
 * for each test function. The table rows give the arguments, the two environment variables and the
 * program folder, using "@" placeholders. resolve() turns the placeholders into real paths through
 * place(), sets the variables through ScopedEnv objects that restore the old values when the test
 * returns, and compares the folder it gets with the expected one.
 */
#include "common/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An environment variable set (or unset) for one test, restored after it.
class ScopedEnv
{
public:
    // Reads the old value before setting the new one, so an unset variable is kept apart from one
    // set to an empty string, and each is restored as it was.
    ScopedEnv(const char *name, const std::optional<QString> &value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    // Not copyable, so the saved value is put back once, by the one object that took it.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void set(const std::optional<QString> &value)
    {
        // An empty optional unsets the variable, while an empty string still sets it; the
        // "environment set empty" row relies on this.
        if (value)
            qputenv(m_name, value->toLocal8Bit());
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QString> m_old;
};

using Env = std::optional<QString>;

} // namespace

// Where the programs keep their database and settings: --home DIR, else $HADIRAMA_HOME, else the
// program's folder when it may be written, else (an installed program) $XDG_DATA_HOME/hadirama.
// Paths in the table are written with "@" for a fresh folder of the test, which holds a writable
// program folder "prog", a read-only one "locked", a user's home "user" and a data folder "xdg".
class TestHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> sandbox;

    // Turns a table path into a real one: "@install" stands for the folder Home::installFolder()
    // reports, and any other "@" stands for the sandbox root, so "@/xdg" becomes "<sandbox>/xdg".
    QString place(QString path) const
    {
        if (path == u"@install"_s)
            return Home::installFolder();
        return path.replace(u'@', sandbox->path());
    }

private slots:
    void init()
    {
        sandbox = std::make_unique<QTemporaryDir>();
        QDir root(sandbox->path());
        for (const QString &folder : {u"prog"_s, u"locked"_s, u"user"_s, u"xdg"_s})
            QVERIFY(root.mkdir(folder));
        // The owner may list and enter "locked" but not write in it, so a program folder there
        // counts as not writable unless the test runs with rights that ignore permissions.
        QFile::setPermissions(root.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
    }
    void cleanup()
    {
        QFile::setPermissions(sandbox->filePath(u"locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sandbox.reset();
    }

    void resolve_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Env>("hadiramaHome");
        QTest::addColumn<Env>("xdgDataHome");
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("expected");

        const QString prog = u"@/prog"_s;
        const Env none;
        QTest::newRow("argument") << QStringList{u"--home"_s, u"/srv/school"_s} << none << none << prog
                                  << u"/srv/school"_s;
        QTest::newRow("argument with =") << QStringList{u"--home=/srv/b/"_s} << none << none << prog << u"/srv/b"_s;
        QTest::newRow("argument before the environment")
            << QStringList{u"--home"_s, u"@/arg"_s} << Env(u"@/env"_s) << none << prog << u"@/arg"_s;
        // A relative folder is taken from the current directory and cleaned, so "school/../gate"
        // gives "<cwd>/gate".
        QTest::newRow("argument, relative") << QStringList{u"--home"_s, u"school/../gate"_s} << none << none << prog
                                            << QDir::currentPath() + u"/gate"_s;
        QTest::newRow("environment") << QStringList{} << Env(u"@/env/"_s) << Env(u"@/xdg"_s) << prog << u"@/env"_s;
        // HADIRAMA_HOME set but empty is passed over as if it were unset, and the writable program
        // folder is used.
        QTest::newRow("environment set empty")
            << QStringList{} << Env(QString()) << Env(u"@/xdg"_s) << prog << u"@/prog"_s;
        QTest::newRow("writable program folder") << QStringList{} << none << Env(u"@/xdg"_s) << prog << u"@/prog"_s;
        QTest::newRow("program folder not writable")
            << QStringList{} << none << Env(u"@/xdg"_s) << u"@/locked"_s << u"@/xdg/hadirama"_s;
        QTest::newRow("program folder missing")
            << QStringList{} << none << Env(u"@/xdg"_s) << u"@/gone/bin"_s << u"@/xdg/hadirama"_s;
        QTest::newRow("installed program, also for root")
            << QStringList{} << none << Env(u"@/xdg"_s) << u"@install"_s << u"@/xdg/hadirama"_s;
        // With XDG_DATA_HOME unset, the data folder falls back to .local/share under HOME, which
        // resolve() points at "@/user".
        QTest::newRow("installed program, XDG_DATA_HOME unset")
            << QStringList{} << none << none << u"@install"_s << u"@/user/.local/share/hadirama"_s;
        QTest::newRow("installed program, a data folder still to make")
            << QStringList{} << none << Env(u"@/xdg/new/share"_s) << u"@install"_s << u"@/xdg/new/share/hadirama"_s;
    }
    void resolve()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Env, hadiramaHome);
        QFETCH(Env, xdgDataHome);
        QFETCH(QString, programFolder);
        QFETCH(QString, expected);
        if (programFolder == u"@/locked"_s && QFileInfo(place(programFolder)).isWritable())
            QSKIP("running with rights that ignore folder permissions");

        const ScopedEnv home("HADIRAMA_HOME", hadiramaHome ? Env(place(*hadiramaHome)) : hadiramaHome);
        const ScopedEnv xdg("XDG_DATA_HOME", xdgDataHome ? Env(place(*xdgDataHome)) : xdgDataHome);
        // HOME always points into the sandbox, so no row can resolve into the real user's home.
        const ScopedEnv user("HOME", place(u"@/user"_s));
        for (QString &argument : arguments)
            argument = place(argument);
        // Put in front as the command line's program name, so the table rows hold only the
        // options.
        arguments.prepend(u"hadirama"_s);
        const QString resolved = Home::resolve(arguments, place(programFolder));
        QCOMPARE(resolved, place(expected));
        if (resolved.endsWith(u"/hadirama"_s)) // the user's data folder is made when it is missing
            QVERIFY(QFileInfo(resolved).isDir());
    }

    void installFolderIsAbsolute()
    {
        const QString folder = Home::installFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QDir::isAbsolutePath(folder));
        QVERIFY(folder.endsWith(u"/bin"_s));
    }

    // The programs' own call takes the running program's folder: the test's build folder.
    void runningProgramsFolder()
    {
        // HADIRAMA_HOME is unset so the environment cannot win over the program folder.
        const ScopedEnv home("HADIRAMA_HOME", Env());
        QCOMPARE(Home::resolve({u"tst_home"_s}), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    }
};

QTEST_GUILESS_MAIN(TestHome)
#include "tst_home.moc"
