#include "admin/databasebackup.h"
#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaseconnection.h"
#include "station/marking.h"
#include "station/sheetcreator.h"
#include "station/stationqueries.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

const QDate Day(2026, 12, 14); // a Monday

// The numbers of the students whose day row of Day has an arrival time in the database file at
// path, read as any program opening it would.
QSet<QString> markedIn(const QString &path)
{
    QSet<QString> marked;
    const QString name = u"reader-%1"_s.arg(quintptr(&marked));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(u"select pesan from qrabsenharian where jam_masuk is not null and tgl = 14"_s);
            while (q.next())
                marked.insert(q.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return marked;
}

// A station marking one student after the other on its own connection, keeping the order in which
// the markings were acknowledged.
class Station : public QThread
{
public:
    Station(QString path, int students) : m_path(std::move(path)), m_students(students) {}

    QStringList acknowledged() const
    {
        QMutexLocker lock(&m_mutex);
        return m_acknowledged;
    }
    qint64 longestMarkingMs() const { return m_longestMs; }
    QString error() const
    {
        QMutexLocker lock(&m_mutex);
        return m_error;
    }
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        const QString connection = u"station-thread"_s;
        try {
            QString error;
            if (!DatabaseConnection::open(connection, m_path, {}, &error))
                throw AppError(error);
            {
                StationQueries queries(connection);
                for (int i = 0; i < m_students && !stop; ++i) {
                    const QString number = QString::number(1001 + i);
                    const FixedClock at(QDateTime(Day, QTime(6, 30).addSecs(i)));
                    QElapsedTimer took;
                    took.start();
                    if (Marking(queries, at).mark(number).kind != Marking::Outcome::Marked)
                        throw AppError(u"%1 was not marked"_s.arg(number));
                    m_longestMs = std::max<qint64>(m_longestMs, took.elapsed());
                    QMutexLocker lock(&m_mutex);
                    m_acknowledged << number;
                }
            }
        } catch (const AppError &e) {
            QMutexLocker lock(&m_mutex);
            m_error = e.message();
        }
        DatabaseConnection::remove(connection);
    }

private:
    QString m_path;
    int m_students;
    mutable QMutex m_mutex;
    QStringList m_acknowledged;
    QString m_error;
    std::atomic<qint64> m_longestMs{0};
};

// Another program with the database open: a process that has read from it and waits until it is
// told to go.
class OtherProgram
{
public:
    bool open(const QString &path)
    {
        m_process.start(u"python3"_s, {u"-c"_s,
                                       u"import sqlite3, sys\n"
                                       "c = sqlite3.connect(sys.argv[1])\n"
                                       "c.execute('select count(*) from tsiswa').fetchall()\n"
                                       "print('open', flush=True)\n"
                                       "sys.stdin.read()\n"_s,
                                       path});
        return m_process.waitForReadyRead(10000) && m_process.readAll().startsWith("open");
    }
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TestDatabase> db;

    void school(int students)
    {
        db = std::make_unique<TestDatabase>(dir->filePath(u"DBFile/Hadirama.mdb"_s));
        const QByteArray photo(20000, 'p'); // pages enough that a copy takes a while
        for (int i = 0; i < students; ++i)
            db->addStudent(QString::number(1001 + i), u"Siswa %1"_s.arg(i), u"VII A"_s, {}, photo);
        StationQueries queries(db->connectionName());
        SheetCreator(queries, FixedClock(QDateTime(Day, QTime(6, 0)))).create(SheetKind::AbsentByDefault);
    }
    QDateTime at(int second) const { return QDateTime(Day, QTime(20, 0, second)); }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        db.reset();
        dir.reset();
    }

    // Backups made while a station marks: each holds exactly the markings of one moment (the first
    // k of the station's order), every marking acknowledged before it began, and checks out; the
    // markings go on meanwhile. Only the newest backups stay.
    void backupWhileAStationMarks()
    {
        school(300);
        Station station(db->path(), 300);
        station.start();
        QTRY_VERIFY(station.acknowledged().size() >= 5);
        const QString folder = dir->filePath(u"cadangan"_s);
        QList<std::pair<QStringList, QString>> made; // acknowledged before the backup, the backup
        for (int i = 0; i < 4; ++i) {
            const QStringList before = station.acknowledged();
            made.append({before, DatabaseBackup::backup(db->path(), folder, 3, at(i)).file});
        }
        station.stop = true;
        QVERIFY(station.wait(60000));
        QVERIFY2(station.error().isEmpty(), qPrintable(station.error()));
        const QStringList order = station.acknowledged();
        for (const auto &[before, file] : std::as_const(made)) {
            if (!QFile::exists(file))
                continue; // pruned
            const QSet<QString> inBackup = markedIn(file);
            QVERIFY2(inBackup.size() >= before.size(), qPrintable(file));
            QCOMPARE(inBackup, QSet<QString>(order.cbegin(), order.cbegin() + inBackup.size()));
        }
        QCOMPARE(DatabaseBackup::list(folder).size(), 3);
        QCOMPARE(DatabaseBackup::list(folder).first(), u"Hadirama-20261214-200003.mdb"_s);
        QCOMPARE(markedIn(db->path()).size(), order.size()); // nothing lost in the database itself
    }

    // Put back: refused while a program has the database open, unless forced; the database it
    // replaces is kept beside it; a file that is not a backup of ours is refused and changes nothing.
    void restore_data()
    {
        QTest::addColumn<bool>("programOpen");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("restored");
        QTest::newRow("no program has it open") << false << false << true;
        QTest::newRow("a program has it open") << true << false << false;
        QTest::newRow("a program has it open, --force") << true << true << true;
    }
    void restore()
    {
        QFETCH(bool, programOpen);
        QFETCH(bool, force);
        QFETCH(bool, restored);
        school(3);
        const QString backup = DatabaseBackup::backup(db->path(), dir->filePath(u"b"_s), 0, at(0)).file;
        db->exec(u"update tabsenharian set jam_masuk = '07.00.00', masuk = 1"_s); // after the backup
        const QString path = dir->filePath(u"DBFile/Hadirama.mdb"_s);
        auto program = std::make_unique<OtherProgram>();
        if (programOpen)
            QVERIFY(program->open(path));
        QCOMPARE(DatabaseBackup::inUse(path), programOpen);
        try {
            const QString kept = DatabaseBackup::restore(backup, path, force, at(1));
            QVERIFY(restored);
            QCOMPARE(kept, path + u".replaced-20261214-200001"_s);
            QCOMPARE(markedIn(path).size(), 0);
            QCOMPARE(markedIn(kept).size(), 3); // whole, its log included
        } catch (const AppError &e) {
            QVERIFY2(!restored, qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"open in a program"_s), qPrintable(e.message()));
            QCOMPARE(markedIn(path).size(), 3);
        }
        program.reset();
        db.reset();

        QFile notOurs(dir->filePath(u"notes.mdb"_s));
        QVERIFY(notOurs.open(QIODevice::WriteOnly) && notOurs.write("not a database") > 0);
        notOurs.close();
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY_THROWS_EXCEPTION(AppError, DatabaseBackup::restore(notOurs.fileName(), path, true, at(2)));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    // A backup that cannot be finished leaves nothing in the folder.
    void failedBackupLeavesNothing()
    {
        school(3);
        const QString folder = dir->filePath(u"b"_s);
        QVERIFY(QDir().mkpath(folder));
        QFile notOurs(dir->filePath(u"notes.mdb"_s));
        QVERIFY(notOurs.open(QIODevice::WriteOnly) && notOurs.write("not a database") > 0);
        notOurs.close();
        QVERIFY_THROWS_EXCEPTION(AppError, DatabaseBackup::backup(notOurs.fileName(), folder, 14, at(0)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY_THROWS_EXCEPTION(AppError, DatabaseBackup::backup(dir->filePath(u"none.mdb"_s), folder, 14, at(1)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // Backups of one second (two remove-day runs, a cron job beside the office) each get a name of
    // their own, also while another run is still writing its copy; the newest is listed first and
    // pruning keeps the newest.
    void backupsOfOneSecond()
    {
        school(3);
        const QString folder = dir->filePath(u"b"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString first = DatabaseBackup::backup(db->path(), folder, 0, at(0)).file;
        QFile running(folder + u"/.Hadirama-20261214-200000-2.mdb.partial"_s); // another run is writing
        QVERIFY(running.open(QIODevice::WriteOnly));
        running.close();
        const QString third = DatabaseBackup::backup(db->path(), folder, 0, at(0)).file;
        QVERIFY(running.remove());
        const QString fourth = DatabaseBackup::backup(db->path(), folder, 0, at(0)).file;
        QCOMPARE(QFileInfo(first).fileName(), u"Hadirama-20261214-200000.mdb"_s);
        QCOMPARE(QFileInfo(third).fileName(), u"Hadirama-20261214-200000-3.mdb"_s);
        QCOMPARE(QFileInfo(fourth).fileName(), u"Hadirama-20261214-200000-2.mdb"_s);
        const QString later = DatabaseBackup::backup(db->path(), folder, 0, at(1)).file;
        QCOMPARE(DatabaseBackup::list(folder),
                 (QStringList{QFileInfo(later).fileName(), u"Hadirama-20261214-200000-3.mdb"_s,
                              u"Hadirama-20261214-200000-2.mdb"_s, u"Hadirama-20261214-200000.mdb"_s}));
        const DatabaseBackup::Made kept = DatabaseBackup::backup(db->path(), folder, 2, at(1));
        QCOMPARE(QFileInfo(kept.file).fileName(), u"Hadirama-20261214-200001-2.mdb"_s);
        QCOMPARE(DatabaseBackup::list(folder).size(), 2);
        QVERIFY(!QFileInfo::exists(third));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
