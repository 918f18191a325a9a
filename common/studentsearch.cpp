#include "common/studentsearch.h"

#include "common/queryobject.h"
#include "common/valueforms.h"

using namespace Qt::StringLiterals;

void DeclareStudentListFields(QueryObject &list)
{
    list.declareField(u"kodeperiode"_s, FieldType::Integer);
    list.declareField(u"noinduk"_s, FieldType::Text, 50);
    list.declareField(u"nama"_s, FieldType::Text, 150);
    list.declareField(u"kelas"_s, FieldType::Text, 100);
}

void SearchStudents(QueryObject &list, const QString &text)
{
    const QString t = ValueForms::trimBlanks(text);
    if (t.isEmpty()) {
        RunQuery(list, u"select * from qrdaftarsiswa"_s);
        return;
    }
    const QString pattern = u'%' + t + u'%';
    RunQuery(list, u"select * from qrdaftarsiswa where noinduk like :pola1 or nama like :pola2"_s,
             {{u"pola1"_s, pattern}, {u"pola2"_s, pattern}});
}
