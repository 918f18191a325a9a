/*
 * Composes the Indonesian texts the SMS centre sends and the two lines that close them.
 * SignOff::read builds those lines from the settings file, the school's own line and built-in
 * lines unscrambled with the key; reader wraps read in a function that reads everything afresh at
 * each call. Each SmsTexts function assembles a body and passes it through withSignOff, which
 * appends the sign-off with CR LF. generalFloat formats the monthly totals, and quoted makes an
 * SQL string literal.
 */
#include "smscentre/smstexts.h"

#include "common/inifile.h"
#include "common/schoolidentity.h"
#include "common/tfmodul.h"
#include "common/vkeysecure.h"
#include "smscentre/smscentrefiles.h"

#include <QDebug>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString CrLf = u"\r\n"_s;

// A null value reads as an empty string; any other value reads as its toString.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The body comes first, then CR LF and the first line. The second line follows only when the
// school is named, so an unnamed school's text ends with the first line.
QString withSignOff(const QString &body, const SignOff &signOff)
{
    if (signOff.schoolUnnamed)
        return body + CrLf + signOff.first; // never "[Nama Sekolah]" to a parent
    return body + CrLf + signOff.first + CrLf + signOff.second;
}

} // namespace

// Each line is taken in order of preference: the settings file first, then the school's line for
// the second, then the built-in line. Truncation runs before the fallbacks, so only lines written
// into the file are ever cut.
SignOff SignOff::read(const TVKey &vkey, const QString &configFile, const QString &schoolLine)
{
    const IniFile ini(configFile);
    SignOff lines{ini.readString(u"SMS"_s, u"Penutup1"_s), ini.readString(u"SMS"_s, u"Penutup2"_s)};
    // written by hand into the file: a line longer than a school's name may be goes in cut, and the
    // journal says so (every SMS would otherwise carry it)
    for (auto [line, key] : {std::pair{&lines.first, u"Penutup1"_s}, std::pair{&lines.second, u"Penutup2"_s}}) {
        // The pointers let the loop cut the lines in place. A line of exactly MaxLength characters
        // is kept whole.
        if (line->size() > SchoolIdentity::MaxLength) {
            qWarning().noquote() << u"sms: %1 [SMS] %2 is %3 characters; the SMS carry its first %4"_s.arg(
                configFile, key, QString::number(line->size()), QString::number(SchoolIdentity::MaxLength));
            line->truncate(SchoolIdentity::MaxLength);
        }
    }
    // An empty first line from the file falls back to the built-in line.
    if (lines.first.isEmpty())
        lines.first = QString::fromLatin1(vkey.Unscramble(ScrambledLiterals::SignOffFirst));
    if (lines.second.isEmpty())
        lines.second = schoolLine;
    // The placeholder comes in only when neither the file nor the database gives a second line.
    // schoolUnnamed then tells withSignOff to leave it out.
    if (lines.second.isEmpty()) {
        lines.second = QString::fromLatin1(vkey.Unscramble(ScrambledLiterals::SignOffSecond));
        lines.schoolUnnamed = true;
    }
    return lines;
}

// fmodul is captured by reference, so the function must not be called once fmodul is gone; the
// connection name is copied. An empty name is resolved to fmodul's connection at each call, not
// once.
std::function<SignOff()> SignOff::reader(const Tfmodul &fmodul, const QString &connectionName)
{
    return [&fmodul, connectionName] {
        const QString connection = connectionName.isEmpty() ? fmodul.ADOConnection1() : connectionName;
        return read(fmodul.VKey1(), fmodul.settingsFile(SmsCentreFiles::Settings),
                    SchoolIdentity::read(connection).signOffLine());
    };
}

namespace SmsTexts {

QString arrivalNotice(const QVariant &nama, const QVariant &jamMasuk, const SignOff &signOff)
{
    return withSignOff(u" Putra-Putri Anda Nama "_s + text(nama) + u" Masuk Pukul "_s + text(jamMasuk), signOff);
}

QString notArrivedNotice(const QVariant &nama, const SignOff &signOff)
{
    return withSignOff(u" Putra-Putri Anda Nama "_s + text(nama) + u" Belum melakukan Absensi"_s, signOff);
}

// Masuk is a whole count, and null gives 0. Sakit, Izin and Alpha go through generalFloat, so 2
// reads "2" and 1.5 with ',' reads "1,5".
QString monthlySummary(const QVariant &nama, const QString &monthPart, const QVariant &totalabsen,
                       const QVariant &sakit, const QVariant &izin, const QVariant &alpha, QChar decimalSeparator,
                       const SignOff &signOff)
{
    return withSignOff(u" Putra-Putri Anda Nama "_s + text(nama) + u"Periode Bulan "_s + monthPart + CrLf +
                           u"Masuk="_s + QString::number(totalabsen.isNull() ? 0 : totalabsen.toLongLong()) + CrLf +
                           u"Sakit="_s + generalFloat(sakit, decimalSeparator) + CrLf + u"Izin="_s +
                           generalFloat(izin, decimalSeparator) + CrLf + u"Alpha="_s +
                           generalFloat(alpha, decimalSeparator),
                       signOff);
}

QString unregisteredNumberReply(const SignOff &signOff)
{
    return withSignOff(u"No.HP Anda Tidak Terdaftar Sebagai No. HP Siswa"_s, signOff);
}

QString keywordNotFoundReply(const SignOff &signOff)
{
    return withSignOff(u"Kata Kunci Tidak Ditemukan"_s, signOff);
}

// With today set, the date reads " hari ini (dd/MM/yyyy)"; otherwise it reads " pada dd/MM/yyyy".
QString excuseRecorded(const QVariant &nama, const QString &kind, const QDate &date, bool today, const SignOff &signOff)
{
    const QString dateText = date.toString(u"dd/MM/yyyy"_s);
    return withSignOff(u" Putra-Putri Anda Nama "_s + text(nama) + u" tercatat "_s + kind +
                           (today ? u" hari ini ("_s + dateText + u')' : u" pada "_s + dateText),
                       signOff);
}

QString excuseNotParent(const QString &noinduk, const SignOff &signOff)
{
    return withSignOff(u"No. HP Anda bukan No. HP orang tua siswa "_s + noinduk, signOff);
}

QString excuseAlreadyArrived(const QVariant &nama, const QString &jamMasuk, const SignOff &signOff)
{
    return withSignOff(u" Putra-Putri Anda Nama "_s + text(nama) + u" sudah Masuk Pukul "_s + jamMasuk, signOff);
}

QString excuseUnknownStudent(const QString &noinduk, const SignOff &signOff)
{
    return withSignOff(u"No. Induk "_s + noinduk + u" tidak terdaftar"_s, signOff);
}

QString excuseBadDate(const QString &dateText, int daysAhead, const SignOff &signOff)
{
    return withSignOff(u"Tanggal "_s + dateText + u" tidak dapat dicatat: hanya hari ini sampai "_s +
                           QString::number(daysAhead) + u" hari ke depan"_s,
                       signOff);
}

QString excuseNoSchool(const QDate &date, const QString &why, const SignOff &signOff)
{
    return withSignOff(u"Tanggal "_s + date.toString(u"dd/MM/yyyy"_s) + u" bukan hari sekolah ("_s + why +
                           u"): izin/sakit tidak dicatat"_s,
                       signOff);
}

QString noSchoolToday(const QVariant &nama, const QDate &today, const QString &why, const SignOff &signOff)
{
    return withSignOff(u"Hari ini ("_s + today.toString(u"dd/MM/yyyy"_s) + u") bukan hari sekolah ("_s + why +
                           u"): Putra-Putri Anda Nama "_s + text(nama) + u" tidak dijadwalkan masuk"_s,
                       signOff);
}

// Null and zero both give "0". Otherwise the magnitude chooses between fixed and scientific
// notation.
QString generalFloat(const QVariant &value, QChar decimalSeparator)
{
    const double v = value.isNull() ? 0.0 : value.toDouble();
    if (v == 0.0)
        return u"0"_s;
    const double magnitude = std::fabs(v);
    QString result;
    // Fixed notation covers 0.00001 up to just under 1e15, where 15 significant digits still fit
    // without an exponent.
    if (magnitude >= 0.00001 && magnitude < 1e15) {
        // fixed notation with 15 significant digits, trailing zeros dropped
        const int integerDigits = magnitude >= 1.0 ? int(std::floor(std::log10(magnitude))) + 1 : 0;
        result = QString::number(v, 'f', std::max(0, 15 - integerDigits));
        // For 1.2e14 the integer part has 15 digits, so the precision is 0 and no point is
        // written; the zeros of the whole number are kept because trimming needs a point.
        if (result.contains(u'.')) {
            while (result.endsWith(u'0'))
                result.chop(1);
            if (result.endsWith(u'.'))
                result.chop(1);
        }
    } else {
        // scientific: mantissa of up to 15 digits, exponent with a sign and at least two digits
        result = QString::number(v, 'E', 14);
        // For 0.000001 the text "1.00000000000000E-06" gives the mantissa "1" and the exponent -6,
        // which are rebuilt as "1E-06".
        const qsizetype e = result.indexOf(u'E');
        QString mantissa = result.left(e);
        if (mantissa.contains(u'.')) {
            while (mantissa.endsWith(u'0'))
                mantissa.chop(1);
            if (mantissa.endsWith(u'.'))
                mantissa.chop(1);
        }
        const int exponent = result.mid(e + 1).toInt();
        result =
            mantissa + u'E' + (exponent < 0 ? u'-' : u'+') + u"%1"_s.arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    // The separator is swapped last, after the point has served as the marker for trimming.
    result.replace(u'.', decimalSeparator);
    return result;
}

// For it's, the result is 'it''s'.
QString quoted(const QString &value)
{
    QString q = value;
    q.replace(u'\'', u"''"_s);
    return u'\'' + q + u'\'';
}

} // namespace SmsTexts
