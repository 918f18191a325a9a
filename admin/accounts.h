#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;

// The accounts of the teachers' web page, kept in the school's database (tpengguna): a homeroom
// teacher (wali) sees and changes only her classes, the principal (kepala) and the office (staf)
// every class. A password is kept only as its Argon2id hash. Every function throws AppError for a
// database failure or a value it refuses, in the words of hadirama-admin, which shows them.
namespace Accounts {

enum class Role { Wali, Kepala, Staf };

// "wali", "kepala", "staf", as the database and the command line name them.
QString roleName(Role role);
std::optional<Role> roleNamed(const QString &name);
// "Wali kelas", "Kepala sekolah", "Staf", as the page shows them.
QString roleShown(Role role);

struct Account
{
    int kode = 0;
    QString name;
    Role role = Role::Wali;
    QStringList classes; // a wali's classes, by name; empty for the others

    // Whether the account may see and change the class named.
    bool mayOpen(const QString &className) const;
    bool seesEveryClass() const { return role != Role::Wali; }
};

// The shortest password taken, and the longest name.
inline constexpr int MinPasswordLength = 8;
inline constexpr int MaxNameLength = 50;

// The Argon2id hash of a password in libsodium's text form (with its salt and costs), and whether a
// password matches one. A hash that is no hash matches nothing.
QString hashPassword(const QString &password);
bool matches(const QString &hash, const QString &password);

// Adds an account. Refused: a name empty, too long or taken, a password too short, a wali without
// a class, a class the school does not have, classes given for kepala or staf.
void add(const QString &connectionName, const QString &name, Role role, const QStringList &classes,
         const QString &password, const Clock &clock);
QList<Account> list(const QString &connectionName);
std::optional<Account> find(const QString &connectionName, const QString &name);
// Gives the account a new password; refused for a name that has no account or a short password.
void setPassword(const QString &connectionName, const QString &name, const QString &password);
// False when there was no such account.
bool remove(const QString &connectionName, const QString &name);
// The account when the password is its own; nothing otherwise (also for a name that has none,
// after the same work, so the answer's time does not tell which).
std::optional<Account> logIn(const QString &connectionName, const QString &name, const QString &password);

} // namespace Accounts
