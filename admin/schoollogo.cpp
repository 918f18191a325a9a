/*
 * Keeps the school's logo as the single row kode 1 of tlogo: store reads a picture file with its
 * orientation applied, caps it at 600 pixels high, re-encodes it as PNG and swaps it in for
 * whatever was stored, while exists and read look at row 1 only.
 */
#include "admin/schoollogo.h"

#include "common/apperror.h"
#include "common/sqlstatement.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace SchoolLogo {

void store(const QString &c, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw AppError(u"there is no file %1"_s.arg(file));
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw AppError(u"%1 is not a picture the forms can print (PNG or JPEG): %2"_s.arg(file, reader.errorString()));
    // A scan 1200 pixels high becomes 600 high with its width scaled in proportion; a picture 600
    // high or less keeps its size.
    if (image.height() > 600)
        image = image.scaledToHeight(600, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw AppError(u"%1 could not be stored as a picture"_s.arg(file));
    // Emptying the table first means a second store leaves tlogo with just the new row 1 rather
    // than adding another.
    remove(c);
    SqlStatement::run(c, u"INSERT INTO tlogo (kode, gambar) VALUES (1, :g)"_s, {{u"g"_s, png}}).finish();
}

void remove(const QString &c)
{
    SqlStatement::run(c, u"DELETE FROM tlogo"_s).finish();
}

bool exists(const QString &c)
{
    return SqlStatement::scalar(c, u"SELECT 1 FROM tlogo WHERE kode = 1"_s).isValid();
}

QImage read(const QString &c)
{
    const QVariant bytes = SqlStatement::scalar(c, u"SELECT gambar FROM tlogo WHERE kode = 1"_s);
    return bytes.isValid() ? QImage::fromData(bytes.toByteArray()) : QImage();
}

} // namespace SchoolLogo
