/*
 * Builds the student list query; a blank text reads the whole view, and any other text is matched
 * as a substring against noinduk or nama.
 */
#include "common/studentsearch.h"

#include "common/valueforms.h"

using namespace Qt::StringLiterals;

namespace StudentSearch {

QList<FieldDef> fields()
{
    return {{u"kodeperiode"_s, FieldType::Integer},
            {u"noinduk"_s, FieldType::Text, 50},
            {u"nama"_s, FieldType::Text, 150},
            {u"kelas"_s, FieldType::Text, 100}};
}

RowSet find(const QString &connectionName, const QString &text, const QString &name)
{
    const QString t = ValueForms::trimBlanks(text);
    if (t.isEmpty())
        return RowSet::read(connectionName, name, fields(), u"select * from qrdaftarsiswa"_s);
    // "ali" becomes "%ali%" and is bound under two names, so one pattern matches either column.
    const QString pattern = u'%' + t + u'%';
    return RowSet::read(connectionName, name, fields(),
                        u"select * from qrdaftarsiswa where noinduk like :pola1 or nama like :pola2"_s,
                        {{u"pola1"_s, pattern}, {u"pola2"_s, pattern}});
}

} // namespace StudentSearch
