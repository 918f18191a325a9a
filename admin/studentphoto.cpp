/*
 * Turns a decoded image into the JPEG bytes kept for a student's photo, saved at quality 85 into a
 * memory buffer; throws when Qt cannot write it.
 */
#include "admin/studentphoto.h"

#include "common/apperror.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace StudentPhoto {

QByteArray encode(const QImage &image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 85))
        throw AppError(u"cannot encode a JPEG photo (is the Qt JPEG plugin installed?)"_s);
    return jpeg;
}

} // namespace StudentPhoto
