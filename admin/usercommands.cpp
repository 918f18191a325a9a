// hadirama-admin user: the accounts of the teachers' web page.

#include "admin/commandsupport.h"

#include "admin/accounts.h"
#include "common/apperror.h"
#include "common/clock.h"

#include <QFile>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AdminCommands {

namespace {

// A line typed at the terminal without showing it, or read from a pipe as it comes.
QString readSecretLine(QTextStream &err, const QString &prompt)
{
    // Only a terminal gets the prompt and has its echo turned off. From a pipe, the line is read
    // as it comes and nothing is written to err.
    const bool terminal = isatty(STDIN_FILENO);
    termios before{};
    if (terminal) {
        err << prompt;
        err.flush();
        tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    // Reading stops at the first newline or at end of input, and the newline is not kept. An empty
    // input therefore gives an empty password.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.append(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        err << '\n';
        err.flush();
    }
    // A line ending in CRLF, such as "abc\r\n", gives "abc".
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The new password: the first line of --password-file, or typed twice at the terminal (one line of
// standard input when it is no terminal).
QString newPassword(const Context &c, const Arguments &a)
{
    // A --password-file takes precedence over standard input. Only its first line counts, with
    // every trailing \n and \r removed, so "secret\r\n" gives "secret". A file that cannot be
    // opened throws before any account is touched.
    if (const QString file = a.value(u"password-file"_s); !file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(u"cannot read the password file %1"_s.arg(file));
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    const QString first = readSecretLine(c.err, u"password: "_s);
    // The second entry is asked for only at a terminal, while piped input is read once. A mismatch
    // throws, so nothing is written.
    if (isatty(STDIN_FILENO) && readSecretLine(c.err, u"the same again: "_s) != first)
        throw AppError(u"the two passwords differ; nothing changed"_s);
    return first;
}

} // namespace

// Returns an empty string when the arguments fit the action, and otherwise the message to show.
// user() relies on this check having passed.
QString checkUser(const Arguments &a)
{
    static const QStringList actions{u"add"_s, u"list"_s, u"password"_s, u"remove"_s};
    const QString action = a.second();
    if (!actions.contains(action))
        return u"user takes add, list, password or remove, not '%1'"_s.arg(action);
    if (action == u"list"_s) {
        if (!a.third().isEmpty())
            return u"user list takes no name"_s;
        return {};
    }
    // For add, password and remove, a name made only of spaces counts as missing, which matches
    // the trimmed name user() uses.
    if (a.third().trimmed().isEmpty())
        return u"user %1 needs the account's NAME"_s.arg(action);
    if (action == u"add"_s) {
        if (!Accounts::roleNamed(a.value(u"role"_s)))
            return u"user add needs --role wali, kepala or staf"_s;
    } else if (a.isSet(u"role"_s) || a.isSet(u"class"_s)) {
        return u"--role and --class go with user add"_s;
    }
    // remove asks for no password, so a --password-file given with it is refused rather than read.
    if (action == u"remove"_s && a.isSet(u"password-file"_s))
        return u"user remove takes no password"_s;
    return {};
}

// Returns 0 on success, and the failures it detects are thrown as AppError. The add branch depends
// on checkUser having accepted the role.
int user(const Context &c, const Arguments &a)
{
    const QString action = a.second();
    const QString name = a.third().trimmed();
    QTextStream &out = c.out;
    if (action == u"list"_s) {
        // Prints one line per account: the name, a tab and the role's name, followed by a tab and
        // the classes joined by ", " only when there are any.
        for (const Accounts::Account &account : Accounts::list(c.connection)) {
            out << account.name << '\t' << Accounts::roleName(account.role);
            if (!account.classes.isEmpty())
                out << '\t' << account.classes.join(u", "_s);
            out << '\n';
        }
        return 0;
    }
    if (action == u"remove"_s) {
        // The return value of remove reports whether the name existed, and false is turned into an
        // error.
        if (!Accounts::remove(c.connection, name))
            throw AppError(u"there is no account '%1'; nothing changed"_s.arg(name));
        out << "removed the account " << name << "; its phones are logged out at their next page\n";
        return 0;
    }
    if (action == u"add"_s) {
        // Dereferencing is sound here only because checkUser refused any role that roleNamed does
        // not know.
        const Accounts::Role role = *Accounts::roleNamed(a.value(u"role"_s));
        // The password is read before add, so a mismatch at the terminal leaves the database
        // untouched.
        const QString password = newPassword(c, a);
        Accounts::add(c.connection, name, role, a.values(u"class"_s), password, c.clock);
        out << "added the account " << name << " (" << Accounts::roleName(role) << ")\n";
        return 0;
    }
    // What remains is the password action. The account is looked up first, so a wrong name fails
    // before any password is asked for.
    if (!Accounts::find(c.connection, name))
        throw AppError(u"there is no account '%1'; nothing changed"_s.arg(name));
    Accounts::setPassword(c.connection, name, newPassword(c, a));
    out << "gave " << name << " a new password\n";
    return 0;
}

} // namespace AdminCommands
