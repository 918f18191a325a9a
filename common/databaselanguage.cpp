#include "common/databaselanguage.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"
#include "common/valueforms.h"

using namespace Qt::StringLiterals;

DatabaseLanguage::DatabaseLanguage(Code code)
    : m_code(code), m_locale(code == Code::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                   : QLocale(QLocale::Indonesian, QLocale::Indonesia))
{
}

std::optional<DatabaseLanguage> DatabaseLanguage::fromName(const QString &name)
{
    if (name.compare(u"id"_s, Qt::CaseInsensitive) == 0)
        return DatabaseLanguage(Code::Indonesian);
    if (name.compare(u"en"_s, Qt::CaseInsensitive) == 0)
        return DatabaseLanguage(Code::English);
    return std::nullopt;
}

DatabaseLanguage DatabaseLanguage::read(const QString &connectionName)
{
    const QString name =
        SqlStatement::scalar(connectionName, u"SELECT value FROM hadirama_setting WHERE name = 'language'"_s)
            .toString();
    const auto language = fromName(name);
    if (!language)
        throw AppError(u"the database names an unknown language '%1' (expected id or en)"_s.arg(name));
    return *language;
}

void DatabaseLanguage::write(const QString &connectionName) const
{
    SqlStatement::run(connectionName, u"UPDATE hadirama_setting SET value = :value WHERE name = 'language'"_s,
                      {{u"value"_s, name()}})
        .finish();
}

QString DatabaseLanguage::name() const
{
    return m_code == Code::English ? u"en"_s : u"id"_s;
}

QString DatabaseLanguage::monthKey(const QDate &date) const
{
    return ValueForms::monthKey(date, m_locale);
}

QString DatabaseLanguage::timeText(const QTime &time) const
{
    // Indonesian writes the time with full stops; Qt's locale data does not say so for every
    // version, so the separator is the language's own here.
    return ValueForms::timeText(time, m_code == Code::English ? u':' : u'.');
}
