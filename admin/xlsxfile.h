#pragma once

#include "admin/textrows.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// Reads the cells of an XLSX workbook (libzip for the archive, QXmlStreamReader for its parts):
// shared strings, inline strings, formula results and numbers, as text. A number is written as
// its shortest exact form: 1001 stays "1001", never "1001.0"; 81234567890 stays whole, whatever
// exponent the file wrote it with. Styles, dates and formulas themselves are not looked at.
class XlsxFile
{
public:
    explicit XlsxFile(const QString &path); // throws AppError
    ~XlsxFile();
    XlsxFile(const XlsxFile &) = delete;
    XlsxFile &operator=(const XlsxFile &) = delete;

    // The worksheets' names in the workbook's order.
    QStringList sheetNames() const;
    // Whether a worksheet is hidden (or very hidden) in the workbook.
    bool isHidden(int sheet) const;

    // The rows of a worksheet (0 is the first) that hold a cell, each with its row number and its
    // cells from column A on (a gap between cells is an empty text). Throws AppError.
    TextRows rows(int sheet) const;

    // The text of a number cell's value: "1001", "81234567890", "0.5".
    static QString numberText(const QString &value);

private:
    QByteArray part(const QString &name, bool required = true) const;

    struct Zip;
    std::unique_ptr<Zip> m_zip;
    QString m_path;
    QStringList m_sheetNames;
    QList<bool> m_hidden;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
};
