#include "common/studentsearch.h"

#include "common/queryobject.h"
#include "common/valueforms.h"

using namespace Qt::StringLiterals;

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
