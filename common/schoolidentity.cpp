/*
 * Keeps the school's identity and letterhead settings as name/value rows in hadirama_setting. Each
 * value is written by deleting its row and inserting a new one only when the trimmed value is
 * non-empty, so clearing a setting removes it. Reading an absent setting leaves the struct's
 * default. SchoolOffice maps its text fields to keys through one table shared by read and write,
 * and both write methods run in their own WriteTransaction.
 */
#include "common/schoolidentity.h"

#include "common/apperror.h"

#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QRegularExpression>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {
const QString NameKey = u"nama_sekolah"_s;
const QString SignOffKey = u"penutup_sekolah"_s;

void store(const QString &connectionName, const QString &key, const QString &value)
{
    SqlStatement::run(connectionName, u"DELETE FROM hadirama_setting WHERE name = :name"_s, {{u"name"_s, key}})
        .finish();
    if (!value.trimmed().isEmpty())
        SqlStatement::run(connectionName, u"INSERT INTO hadirama_setting (name, value) VALUES (:name, :value)"_s,
                          {{u"name"_s, key}, {u"value"_s, value.trimmed()}})
            .finish();
}
} // namespace

SchoolIdentity SchoolIdentity::read(const QString &connectionName)
{
    SchoolIdentity identity;
    QSqlQuery q =
        SqlStatement::run(connectionName, u"SELECT name, value FROM hadirama_setting WHERE name IN (:name, :signoff)"_s,
                          {{u"name"_s, NameKey}, {u"signoff"_s, SignOffKey}});
    while (q.next()) {
        // Only the two keys are selected, so any row other than the name key is the sign-off.
        if (q.value(0).toString() == NameKey)
            identity.name = q.value(1).toString();
        else
            identity.signOff = q.value(1).toString();
    }
    return identity;
}

void SchoolIdentity::write(const QString &connectionName) const
{
    // both end every SMS to parents: a line, not a page
    for (const auto &[what, text] :
         {std::pair{u"the school's name"_s, name.trimmed()}, std::pair{u"the sign-off"_s, signOff.trimmed()}}) {
        // The length is checked on the trimmed text, which is what store keeps.
        if (text.size() > MaxLength)
            throw AppError(u"%1 has %2 characters; at most %3 go at the end of every SMS"_s.arg(what)
                               .arg(text.size())
                               .arg(MaxLength));
    }
    WriteTransaction transaction(connectionName);
    store(connectionName, NameKey, name);
    store(connectionName, SignOffKey, signOff);
    transaction.commit();
}

namespace {
// The office's settings by their keys, in one table.
struct OfficeKey
{
    const char16_t *key;
    // A pointer to member lets read assign through office.*field and write read through
    // this->*field from the same table.
    QString SchoolOffice::*field;
};
const OfficeKey OfficeKeys[] = {
    {u"kop_pemerintah", &SchoolOffice::government},
    {u"kop_dinas", &SchoolOffice::office},
    {u"kop_npsn", &SchoolOffice::npsn},
    {u"kop_alamat", &SchoolOffice::address},
    {u"kop_tempat", &SchoolOffice::place},
    {u"kepala_sekolah", &SchoolOffice::principal},
    {u"nip_kepala_sekolah", &SchoolOffice::principalNip},
    {u"jam_masuk", &SchoolOffice::start},
};
const QString GraceKey = u"toleransi_terlambat"_s;
} // namespace

QString SchoolOffice::timeOfDay(const QString &text)
{
    // Takes one or two hour digits and two minute digits, with ':', '.' or nothing between: "7.05"
    // and "705" both give "07:05". "25:00" matches, but QTime rejects it, giving an empty string.
    static const QRegularExpression form(u"^([0-9]{1,2})[:.]?([0-9]{2})$"_s);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    return t.isValid() ? t.toString(u"HH:mm"_s) : QString();
}

bool SchoolOffice::isLate(const QString &arrival) const
{
    const QTime begins = QTime::fromString(start, u"HH:mm"_s);
    QString t = arrival.trimmed();
    t.replace(u'.', u':');
    // The arrival must carry seconds. With start 07:00 and a grace of 15, "07:16:00" is late and
    // "07:15:00" is not, since the limit itself is on time. An unparsable start or arrival counts
    // as not late.
    const QTime at = QTime::fromString(t, u"HH:mm:ss"_s);
    if (!begins.isValid() || !at.isValid())
        return false;
    return at > begins.addSecs(graceMinutes * 60);
}

SchoolOffice SchoolOffice::read(const QString &connectionName)
{
    SchoolOffice office;
    QSqlQuery q = SqlStatement::run(connectionName, u"SELECT name, value FROM hadirama_setting"_s);
    while (q.next()) {
        const QString name = q.value(0).toString();
        // A name that is neither the grace key nor in the table is ignored.
        if (name == GraceKey)
            office.graceMinutes = q.value(1).toInt();
        for (const OfficeKey &k : OfficeKeys) {
            if (name == QStringView(k.key))
                office.*k.field = q.value(1).toString();
        }
    }
    return office;
}

void SchoolOffice::write(const QString &connectionName) const
{
    WriteTransaction transaction(connectionName);
    for (const OfficeKey &k : OfficeKeys)
        store(connectionName, QString::fromUtf16(k.key), this->*k.field);
    // A grace of zero or less is stored as absent, so a later read leaves graceMinutes at its
    // default.
    store(connectionName, GraceKey, graceMinutes > 0 ? QString::number(graceMinutes) : QString());
    transaction.commit();
}
