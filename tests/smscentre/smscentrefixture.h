#pragma once

// What the SMS centre's logic suites share: a school of three students on the run's engine, the
// auto-reply on it, and the SMS a parent sends.

#include "common/apperror.h"
#include "common/clock.h"
#include "common/databaselanguage.h"
#include "common/schoolcalendar.h"
#include "common/schoolidentity.h"
#include "common/transaction.h"
#include "common/vkeysecure.h"
#include "smscentre/autoreply.h"
#include "smscentre/modem/gsmalphabet.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/sentlog.h"
#include "smscentre/smscentrequeries.h"
#include "smscentre/smstexts.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
using namespace Qt::StringLiterals;
const SignOff Lines{u"Terima kasih"_s, u"SMP Contoh"_s};
const QString End = u"\r\nTerima kasih\r\nSMP Contoh"_s;

[[maybe_unused]] IncomingSms sms(const QString &number, const QString &text,
                                 const QString &time = u"2026-12-12T07:20:00+07:00"_s)
{
    IncomingSms m;
    m.number = number;
    m.text = text;
    m.time = time;
    return m;
}
} // namespace

// Saturday 12 December 2026, 07:20:05, in an Indonesian database. Adi (1001) arrived at 06.55.10;
// Ma'ruf (A'01) has not arrived; Budi (1002) has only a recap row this month.
class SmsCentreFixture : public QObject
{
protected:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<SmsCentreQueries> queries;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(7, 20, 5))};
    int adi = 0, maruf = 0, budi = 0; // their enrolments

    // A student's day row of the day: "sakit izin alpha masuk ket", or "-" when there is none.
    QString dayRow(int kodeperiode, int day = 12)
    {
        const QVariant row = db->scalar(u"select sakit || ' ' || izin || ' ' || alpha || ' ' || masuk || ' ' || "
                                        "coalesce(ket, '') from tabsenharian where kodeperiode = ? and tgl = ? and "
                                        "bulanthn = 'Desember-2026'"_s,
                                        {kodeperiode, day});
        return row.isValid() ? row.toString().trimmed() : u"-"_s;
    }

    AutoReply autoReply()
    {
        return AutoReply(*queries, clock, [] { return Lines; });
    }

    // Each test's school, made afresh.
    void setUpSchool()

    {
        db = std::make_unique<TestDatabase>();
        queries = std::make_unique<SmsCentreQueries>(db->connectionName());
        adi = db->addStudent(u"1001"_s, u"Adi Pratama"_s, u"VII A"_s, u"08121"_s);
        maruf = db->addStudent(u"A'01"_s, u"Ma'ruf"_s, u"VII A"_s, u"08122"_s);
        budi = db->addStudent(u"1002"_s, u"Budi"_s, u"VII B"_s, u"08123"_s);
        db->exec(
            u"insert into tabsenharian (kode, kodeperiode, tgl, bulanthn, tanggal, jam_masuk, masuk, alpha, sakit, "
            "izin) values (1, ?, 12, 'Desember-2026', '2026-12-12', '06.55.10', 1, 0, 0, 0), (2, ?, 12, "
            "'Desember-2026', '2026-12-12', null, 0, 1, 0, 0), (3, ?, 11, 'Desember-2026', '2026-12-11', "
            "null, 0, 0, 1, 0)"_s,
            {adi, maruf, budi});
        db->exec(u"delete from tabsenharian where kodeperiode = ? and tgl = 12"_s, {budi});
        db->exec(
            u"insert into tabsenrekap (kode, kodeperiode, bulanthn, t1, t2) values (1, ?, 'Desember-2026', 1, 1)"_s,
            {budi});
    }
    void tearDownSchool()

    {
        queries.reset();
        db.reset();
    }
};
