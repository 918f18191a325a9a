#pragma once

#include "common/apperror.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <xlsxwriter.h>

// What the workbooks hadirama-admin writes share: a worksheet's name Excel accepts, the workbook
// closed once (with its error), an error of libxlsxwriter as an AppError.
namespace XlsxBook {

using namespace Qt::StringLiterals;

// A worksheet name Excel accepts: at most 31 characters, none of []:*?/\, unique in any case.
inline QString sheetName(const QString &className, QSet<QString> *taken)
{
    QString base;
    for (const QChar c : className)
        base += QStringView(u"[]:*?/\\").contains(c) ? u'-' : c;
    base = base.trimmed();
    if (base.isEmpty())
        base = u"Kelas"_s;
    QString name = base.left(31);
    for (int n = 2; taken->contains(name.toCaseFolded()); ++n) {
        const QString suffix = u" (%1)"_s.arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    taken->insert(name.toCaseFolded());
    return name;
}

class Workbook
{
public:
    explicit Workbook(const QString &path) : m_path(path)
    {
        m_book = workbook_new(QFile::encodeName(path).constData());
        if (!m_book)
            throw AppError(u"cannot write %1"_s.arg(path));
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }

    void close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            throw AppError(u"cannot write %1: %2"_s.arg(m_path, QString::fromUtf8(lxw_strerror(error))));
    }

private:
    QString m_path;
    lxw_workbook *m_book = nullptr;
};

inline void check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        throw AppError(u"cannot write %1: %2"_s.arg(what, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace XlsxBook
