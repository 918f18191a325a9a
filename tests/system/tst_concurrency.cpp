// Two stations, an SMS centre and the school's staff recording excuses, writing to one database at
// the same time as five programs: every write a program was told succeeded is there at the end,
// once, as it was told, and none failed. The stations mark the same few students and make each
// day's sheets at the same moment; the staff excuse students of the day the stations mark.

#include "common/databaselanguage.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int Students = 60;
const int Seconds = qEnvironmentVariableIntValue("HADIRAMA_CONCURRENCY_SECONDS") > 0
                        ? qEnvironmentVariableIntValue("HADIRAMA_CONCURRENCY_SECONDS")
                        : 20;

QString demoPhone(int i)
{
    return u"0812%1"_s.arg(30000000 + i * 7919 % 60000000, 8, 10, QLatin1Char('0'));
}

struct Client
{
    std::unique_ptr<QProcess> process;
    QStringList lines;
};

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void stationsAndSmsCentreTogether()
    {
        TestDatabase db;
        const QStringList classes{u"VII A"_s, u"VII B"_s, u"VIII A"_s};
        for (int i = 0; i < Students; ++i)
            db.addStudent(QString::number(1001 + i), u"Siswa %1"_s.arg(i), classes.at(i % 3), demoPhone(i));

        std::vector<Client> clients;
        // the stations move to a new school day together, every 300 ms, and race to make its sheets
        const QString epoch = QString::number(QDateTime::currentMSecsSinceEpoch() + 500);
        const QList<QStringList> roles{{u"station"_s, u"1"_s},
                                       {u"station"_s, u"2"_s},
                                       {u"smscentre"_s, u"3"_s},
                                       {u"excuses"_s, u"4"_s},
                                       {u"excuses"_s, u"5"_s}};
        for (const QStringList &role : roles) {
            Client client;
            client.process = std::make_unique<QProcess>();
            client.process->setProgram(QStringLiteral(HADIRAMA_LOADCLIENT_PROGRAM));
            client.process->setArguments({role.at(0), db.path(), u"--students"_s, QString::number(Students),
                                          u"--seconds"_s, QString::number(Seconds), u"--seed"_s, role.at(1),
                                          u"--day-ms"_s, u"300"_s, u"--epoch"_s, epoch});
            client.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            client.process->start();
            QVERIFY2(client.process->waitForStarted(), qPrintable(client.process->errorString()));
            clients.push_back(std::move(client));
        }
        for (Client &client : clients) {
            QVERIFY(client.process->waitForFinished((Seconds + 60) * 1000));
            client.lines = QString::fromUtf8(client.process->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            const QStringList errors = client.lines.filter(QRegularExpression(u"^ERROR"_s));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.mid(0, 5).join(u'\n')));
            QCOMPARE(client.process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(client.process->exitCode(), 0);
        }

        const DatabaseLanguage language = DatabaseLanguage::read(db.connectionName());
        // what the database holds: present marks by day row and by recap column
        const QSet<QString> dayMarks = toSet(db.joined(
            u"select s.noinduk || ' ' || h.tanggal from tabsenharian h join tperiode p on p.kodeperiode = "
            u"h.kodeperiode "
            "join tsiswa s on s.kodesiswa = p.kodesiswa where h.jam_masuk is not null and h.masuk = 1 and h.alpha = 0"_s,
            u"\n"_s));
        QSet<QString> recapMarks;
        QSqlQuery recap(db.db());
        QVERIFY(recap.exec(u"select s.noinduk, r.* from tabsenrekap r join tperiode p on p.kodeperiode = r.kodeperiode "
                           "join tsiswa s on s.kodesiswa = p.kodesiswa"_s));
        while (recap.next()) {
            for (int day = 1; day <= 31; ++day) {
                if (recap.value(u"t%1"_s.arg(day)).toInt() == 1)
                    recapMarks.insert(
                        u"%1 %2 %3"_s.arg(recap.value(0).toString(), recap.value(u"bulanthn"_s).toString()).arg(day));
            }
        }

        int marks = 0;
        QSet<QString> sheetDays;
        for (int station = 0; station < 2; ++station) {
            for (const QString &line : std::as_const(clients[station].lines)) {
                const QStringList f = line.split(u' ');
                if (f.first() == u"SHEETS"_s)
                    sheetDays.insert(f.at(1));
                if (f.first() != u"MARK"_s)
                    continue;
                ++marks;
                const QDate day = QDate::fromString(f.at(2), Qt::ISODate);
                QVERIFY2(dayMarks.contains(f.at(1) + u' ' + f.at(2)), qPrintable(line));
                QVERIFY2(recapMarks.contains(u"%1 %2 %3"_s.arg(f.at(1), language.monthKey(day)).arg(day.day())),
                         qPrintable(line));
            }
        }
        QVERIFY2(marks > 20, qPrintable(u"only %1 markings in %2 s"_s.arg(marks).arg(Seconds)));
        // every day either station made sheets for has one row per student, and no row twice
        for (const QString &day : std::as_const(sheetDays))
            QCOMPARE(db.count(u"tabsenharian"_s, u"tanggal = ?"_s, {day}), Students);
        QCOMPARE(db.scalar(u"select count(*) from (select distinct kodeperiode, bulanthn, tgl from tabsenharian) d"_s)
                     .toInt(),
                 db.count(u"tabsenharian"_s));
        QCOMPARE(
            db.scalar(u"select count(*) from (select distinct kodeperiode, bulanthn from tabsenrekap) d"_s).toInt(),
            db.count(u"tabsenrekap"_s));

        // an excuse found the student present only when a station marked him that day; one written
        // is in his day row with its note, or he arrived after it and its note stayed
        int excuses = 0;
        for (int staff = 3; staff < 5; ++staff) {
            for (const QString &line : std::as_const(clients[staff].lines)) {
                const QStringList f = line.split(u' ');
                if (f.first() != u"EXCUSE"_s)
                    continue;
                ++excuses;
                if (f.at(3) == u"present"_s)
                    QVERIFY2(dayMarks.contains(f.at(1) + u' ' + f.at(2)), qPrintable(line));
            }
        }
        QVERIFY2(excuses > 20, qPrintable(u"only %1 excuses in %2 s"_s.arg(excuses).arg(Seconds)));
        const QString excusedWrong =
            db.joined(u"select z.kodeperiode || ' ' || z.tanggal || ' ' || z.jenis || ' ' || z.ket || ' / ' || "
                      "coalesce(h.jam_masuk, '-') || ' ' || cast(h.sakit as text) || cast(h.izin as text) || ' ' || "
                      "coalesce(h.ket, '') "
                      "from tizin z join tabsenharian h on h.kodeperiode = z.kodeperiode and h.tanggal = z.tanggal "
                      "where z.diterapkan = 1 and (coalesce(h.ket, '') <> z.ket or (coalesce(h.jam_masuk, '') = '' and "
                      "not (z.jenis = 'sakit' and h.sakit = 1 or z.jenis = 'izin' and h.izin = 1)))"_s,
                      u"\n"_s);
        QVERIFY2(excusedWrong.isEmpty(), qPrintable(excusedWrong));
        QCOMPARE(db.scalar(u"select count(*) from tabsenharian where coalesce(jam_masuk, '') <> '' and "
                           "(masuk <> 1 or sakit = 1 or izin = 1)"_s)
                     .toInt(),
                 0);

        // every logged SMS is there with its answered reply, and nothing else
        const QStringList sms = clients[2].lines.filter(QRegularExpression(u"^SMS "_s));
        QVERIFY(!sms.isEmpty());
        const QSet<QString> logged =
            toSet(db.joined(u"select i.kode || ' ' || i.nohp || ' ' || replace(i.pesan, ' ', '_') from tisipesan i "
                            "join tsmskeluar o on o.kodeisipesan = i.kode where o.hasil = 1"_s,
                            u"\n"_s));
        for (const QString &line : sms) {
            const QStringList f = line.split(u' ');
            QVERIFY2(logged.contains(f.mid(1, 3).join(u' ')), qPrintable(line));
        }
        QCOMPARE(db.count(u"tisipesan"_s), int(sms.size()));
        QCOMPARE(db.count(u"tsmskeluar"_s), int(sms.size()));
        QCOMPARE(db.scalar(u"select n from hadirama_rowcount where tablename = 'tisipesan'"_s).toInt(),
                 int(sms.size()));
    }

private:
    static QSet<QString> toSet(const QString &lines)
    {
        const QStringList list = lines.split(u'\n', Qt::SkipEmptyParts);
        return QSet<QString>(list.cbegin(), list.cend());
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
