/*
 * Keeps the web page's accounts in tpengguna and their classes in tpengguna_kelas, and checks
 * logins against Argon2id hashes made by libsodium. Reads go through read() or list(), which take
 * the account row with accountFrom() and then fetch its classes with a second query on the same
 * connection. Writes (add, setPassword, remove) run inside WriteTransaction::retrying, so each
 * existence check and the change it guards share one transaction. Passwords are hashed before any
 * transaction starts, every libsodium call is preceded by ensureSodium(), and role names are
 * mapped both ways through one static table.
 */
#include "admin/accounts.h"

#include "common/apperror.h"
#include "common/clock.h"
#include "common/sqlstatement.h"
#include "common/transaction.h"

#include <QSqlQuery>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace Accounts {

namespace {

// Runs sodium_init() only on the first call, through a function-local static; a failed start is
// remembered, so every later call throws again without retrying the start.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(u"the password library (libsodium) cannot start"_s);
}

// A hash that every name without an account is checked against, so such a login costs the same.
const QString &standIn()
{
    // Hashed once, on the first call, and kept for the program's life; logIn() only verifies a
    // password against it and ignores the result.
    static const QString hash = hashPassword(u"tidak ada akun ini"_s);
    return hash;
}

// Returns the account's class names sorted by name; an account with no rows in tpengguna_kelas
// gets an empty list, which is what add() leaves for kepala and staf.
QStringList classesOf(const QString &connection, int kode)
{
    QStringList classes;
    QSqlQuery q = SqlStatement::run(
        connection, u"select namakelas from tpengguna_kelas where kodepengguna = :k order by namakelas"_s,
        {{u"k"_s, kode}});
    while (q.next())
        classes << q.value(0).toString();
    return classes;
}

// The accounts' columns, which accountFrom() reads.
const QString AccountColumns = u"select kode, nama, peran, sandi from tpengguna "_s;

// Reads the columns by position, so it depends on the order in AccountColumns: kode, nama, peran,
// sandi. A peran the table does not know becomes Role::Wali, the role that sees only its own
// classes. The hash is copied out only when the caller passes somewhere to put it, so list() and
// find() never hold it.
Account accountFrom(const QSqlQuery &q, QString *hash)
{
    Account a;
    a.kode = q.value(0).toInt();
    a.name = q.value(1).toString();
    a.role = roleNamed(q.value(2).toString()).value_or(Role::Wali);
    if (hash)
        *hash = q.value(3).toString();
    return a;
}

// The name is trimmed before the lookup, so ' ani ' finds 'ani'. The account query is finished
// before classesOf() runs its own query on the connection. Returns nothing when no row matches; of
// several matching rows only the first is used.
std::optional<Account> read(const QString &connection, const QString &name, QString *hash)
{
    QSqlQuery q = SqlStatement::run(connection, AccountColumns + u"where nama = :n"_s, {{u"n"_s, name.trimmed()}});
    if (!q.next())
        return std::nullopt;
    Account a = accountFrom(q, hash);
    q.finish();
    a.classes = classesOf(connection, a.kode);
    return a;
}

// The roles with their names in the database and on the page.
struct RoleNames
{
    Role role;
    QString name;
    QString shown;
};
// Built once; roleName, roleNamed and roleShown all search it, so a new role needs a row here as
// well as an enum value.
const QList<RoleNames> &roles()
{
    static const QList<RoleNames> all{{Role::Wali, u"wali"_s, u"Wali kelas"_s},
                                      {Role::Kepala, u"kepala"_s, u"Kepala sekolah"_s},
                                      {Role::Staf, u"staf"_s, u"Staf"_s}};
    return all;
}

// Counts QString characters, which are UTF-16 code units, so a character outside the Basic
// Multilingual Plane counts as two.
void checkPassword(const QString &password)
{
    if (password.size() < MinPasswordLength)
        throw AppError(u"the password is too short: at least %1 characters"_s.arg(MinPasswordLength));
}

} // namespace

// An empty string for a role with no row in roles().
QString roleName(Role role)
{
    for (const RoleNames &r : roles()) {
        if (r.role == role)
            return r.name;
    }
    return {};
}

// Trims and lowercases the input before comparing, so ' Kepala ' gives Role::Kepala; any other
// text gives nothing.
std::optional<Role> roleNamed(const QString &name)
{
    for (const RoleNames &r : roles()) {
        if (r.name == name.trimmed().toLower())
            return r.role;
    }
    return std::nullopt;
}

QString roleShown(Role role)
{
    for (const RoleNames &r : roles()) {
        if (r.role == role)
            return r.shown;
    }
    return {};
}

// Kepala and staf pass for any name, even one the school lacks; a wali passes when one of her
// classes equals the trimmed name ignoring case, so '7a ' opens '7A'.
bool Account::mayOpen(const QString &className) const
{
    if (seesEveryClass())
        return true;
    for (const QString &own : classes) {
        if (own.compare(className.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Argon2id is named explicitly along with libsodium's interactive cost limits. The buffer receives
// libsodium's NUL-terminated ASCII string form, which is read back as Latin-1. Any nonzero return
// is reported as lack of memory.
QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AppError(u"the password cannot be hashed: not enough memory"_s);
    return QString::fromLatin1(out);
}

// An empty text, or one too long for libsodium's string buffer, matches no password without
// reaching the library; otherwise verify reads the algorithm, salt and costs from the hash text
// itself.
bool matches(const QString &hash, const QString &password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

void add(const QString &connection, const QString &name, Role role, const QStringList &classes, const QString &password,
         const Clock &clock)
{
    // The name is trimmed once here, and that form is checked, looked up and stored.
    const QString shown = name.trimmed();
    if (shown.isEmpty())
        throw AppError(u"the account needs a name"_s);
    if (shown.size() > MaxNameLength)
        throw AppError(u"the account's name is too long: at most %1 characters"_s.arg(MaxNameLength));
    checkPassword(password);
    if (role == Role::Wali && classes.isEmpty())
        throw AppError(u"a wali needs her class (--class)"_s);
    if (role != Role::Wali && !classes.isEmpty())
        throw AppError(u"%1 sees every class: --class is for a wali only"_s.arg(roleName(role)));
    const QString hash = hashPassword(password); // before the write lock: it takes a while
    // The existence check and the writes are all inside the lambda, so each run of it starts over
    // from the check; the hash computed above is reused.
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        if (read(connection, shown, nullptr))
            throw AppError(u"there is an account '%1' already"_s.arg(shown));
        QStringList known;
        // Each class is looked up in tkelas and the database's spelling is kept, not the
        // argument's; duplicates are dropped, so giving 7A twice makes one row.
        for (const QString &c : classes) {
            const QVariant kelas = SqlStatement::scalar(
                connection, u"select namakelas from tkelas where namakelas = :n"_s, {{u"n"_s, c.trimmed()}});
            // Both an invalid and a null result are refused as a class the school does not have.
            if (!kelas.isValid() || kelas.isNull())
                throw AppError(u"there is no class '%1'"_s.arg(c.trimmed()));
            if (!known.contains(kelas.toString()))
                known << kelas.toString();
        }
        SqlStatement::run(connection, u"insert into tpengguna (nama, peran, sandi, dibuat) values (:n, :p, :s, :d)"_s,
                          {{u"n"_s, shown},
                           {u"p"_s, roleName(role)},
                           {u"s"_s, hash},
                           {u"d"_s, clock.now().toString(u"yyyy-MM-dd HH:mm:ss"_s)}})
            .finish();
        // The new row's kode is read back by its name, which the check above found unused.
        const int kode =
            SqlStatement::scalar(connection, u"select kode from tpengguna where nama = :n"_s, {{u"n"_s, shown}})
                .toInt();
        for (const QString &c : std::as_const(known))
            SqlStatement::run(connection, u"insert into tpengguna_kelas (kodepengguna, namakelas) values (:k, :c)"_s,
                              {{u"k"_s, kode}, {u"c"_s, c}})
                .finish();
        transaction.commit();
    });
}

QList<Account> list(const QString &connection)
{
    QList<Account> accounts;
    // Sorted by the stored peran text, then by name, so the three known roles come as kepala,
    // staf, wali.
    QSqlQuery q = SqlStatement::run(connection, AccountColumns + u"order by peran, nama"_s);
    while (q.next())
        accounts << accountFrom(q, nullptr);
    // The list query is finished before the class queries, which run one per account.
    q.finish();
    for (Account &a : accounts)
        a.classes = classesOf(connection, a.kode);
    return accounts;
}

std::optional<Account> find(const QString &connection, const QString &name)
{
    return read(connection, name, nullptr);
}

// The hash is made before the transaction; the trimmed name is used for both the existence check
// and the update.
void setPassword(const QString &connection, const QString &name, const QString &password)
{
    checkPassword(password);
    const QString hash = hashPassword(password);
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        if (!read(connection, name, nullptr))
            throw AppError(u"there is no account '%1'"_s.arg(name.trimmed()));
        SqlStatement::run(connection, u"update tpengguna set sandi = :s where nama = :n"_s,
                          {{u"s"_s, hash}, {u"n"_s, name.trimmed()}})
            .finish();
        transaction.commit();
    });
}

// Class rows are deleted before the account row, in one transaction. A name with no account
// commits a transaction that changed nothing and returns false; removed is set on every run of the
// lambda, so it holds the last run's answer.
bool remove(const QString &connection, const QString &name)
{
    bool removed = false;
    WriteTransaction::retrying([&] {
        WriteTransaction transaction(connection);
        const std::optional<Account> a = read(connection, name, nullptr);
        removed = a.has_value();
        if (a) {
            SqlStatement::run(connection, u"delete from tpengguna_kelas where kodepengguna = :k"_s, {{u"k"_s, a->kode}})
                .finish();
            SqlStatement::run(connection, u"delete from tpengguna where kode = :k"_s, {{u"k"_s, a->kode}}).finish();
        }
        transaction.commit();
    });
    return removed;
}

std::optional<Account> logIn(const QString &connection, const QString &name, const QString &password)
{
    QString hash;
    std::optional<Account> a = read(connection, name, &hash);
    if (!a) {
        matches(standIn(), password);
        return std::nullopt;
    }
    if (!matches(hash, password))
        return std::nullopt;
    return a;
}

} // namespace Accounts
