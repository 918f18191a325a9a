#include "widgets/keygen.h"

#include "common/apperror.h"
#include "widgets/queryobject.h"

using namespace Qt::StringLiterals;

int nextKey(QueryObject &largestKey, const QString &table)
{
    // A table name cannot be a bound value; only the attendance tables get keys this way.
    if (table.compare(u"tabsenrekap"_s, Qt::CaseInsensitive) != 0 &&
        table.compare(u"tabsenharian"_s, Qt::CaseInsensitive) != 0)
        throw AppError(u"no key generation for table '%1'"_s.arg(table));
    runQuery(largestKey, u"select max(kode) as genkode from "_s + table.toLower());
    return largestKey.value(u"genkode"_s).toInt() + 1; // an empty table gives no value, read as 0
}
