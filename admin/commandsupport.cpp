// What hadirama-admin's commands share: see commandsupport.h.

#include "admin/commandsupport.h"

#include "admin/formreport.h"
#include "admin/monthlyform.h"
#include "admin/monthlyrecap.h"
#include "admin/officereports.h"
#include "admin/promotion.h"
#include "admin/recapreport.h"
#include "admin/rosterexport.h"
#include "admin/rosterfile.h"
#include "admin/schoolyears.h"
#include "common/databaselanguage.h"
#include "common/excuses.h"
#include "common/schoolidentity.h"
#include "common/valueforms.h"

#include <QHash>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace AdminCommands {

QCommandLineOption valued(const QStringList &names, const QString &valueName)
{
    return QCommandLineOption(names, QString(), valueName);
}

// Options whose value is a whole number.
extern const QStringList CountOptions;
const QStringList CountOptions{u"students"_s, u"history"_s, u"keep"_s};
// Options an empty value removes.
extern const QStringList MayBeEmpty;
const QStringList MayBeEmpty{u"government"_s,    u"office"_s, u"npsn"_s,  u"address"_s, u"place"_s, u"principal"_s,
                             u"principal-nip"_s, u"start"_s,  u"grace"_s, u"nip"_s,     u"logo"_s};

QString dashed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

int fail(const Context &c, const QString &message)
{
    c.out.flush();
    c.err << "hadirama-admin: " << message << '\n';
    c.err.flush();
    return 1;
}

// A wrong argument: one line, and where the help is (the command's own when it is known).
int usage(QTextStream &err, const QString &command, const QString &message)
{
    err << "hadirama-admin: " << message << '\n'
        << "see 'hadirama-admin " << (command.isEmpty() ? u"--help"_s : command + u" --help"_s) << "'\n";
    err.flush();
    return 2;
}

int usage(const Context &c, const QString &message)
{
    c.out.flush();
    return usage(c.err, c.call.command, message);
}

// The count option's value: a whole number from 0 to 1000000, fallback when it is not given.
bool countOf(const Invocation &call, const QString &name, int fallback, int *value, QString *error)
{
    *value = fallback;
    if (!call.isSet(name))
        return true;
    bool ok = false;
    const QString text = call.value(name);
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n > 1000000) {
        *error = u"%1 takes a whole number from 0 to 1000000, not '%2'"_s.arg(dashed(name), text);
        return false;
    }
    *value = n;
    return true;
}

// excuse's kinds given, in their order
QStringList excuseKindsGiven(const Arguments &a)
{
    QStringList given;
    for (const QString &k : {u"sakit"_s, u"izin"_s, u"clear"_s}) {
        if (a.isSet(k))
            given << k;
    }
    return given;
}

QString Arguments::excuseKind() const
{
    const QStringList given = excuseKindsGiven(*this);
    return given.isEmpty() ? QString() : given.constLast();
}

int Arguments::excuseKinds() const
{
    return int(excuseKindsGiven(*this).size());
}

QHash<QString, QString> Arguments::office() const
{
    QHash<QString, QString> given;
    for (const QString &name : MayBeEmpty) {
        if (m_call.command == u"school"_s && isSet(name))
            given.insert(name, value(name));
    }
    return given;
}

bool isDate(const QString &text)
{
    return ValueForms::isoDate(text).isValid();
}

QString notADate(const QString &text)
{
    return u"'%1' is not a date: write it as 2026-12-14"_s.arg(text);
}

// The month a command needs (--month), as every command reads it; an error for the usage, or
// nothing when it is a month.
QString checkMonth(const QString &command, const QString &month)
{
    if (month.isEmpty())
        return u"%1 needs --month, e.g. --month Desember-2026"_s.arg(command);
    if (!MonthlyRecapReader::parseMonth(month))
        return u"'%1' is not a month: write it as Desember-2026, December-2026 or 2026-12"_s.arg(month);
    return {};
}

// A school year given (--year, --current), or nothing.
QString checkYear(const QString &year)
{
    if (!year.isEmpty() && !SchoolYears::isValidName(year))
        return u"%1 is not a school year: write it as 2026/2027"_s.arg(year);
    return {};
}

} // namespace AdminCommands
