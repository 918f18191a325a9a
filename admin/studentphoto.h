#pragma once

#include <QByteArray>

class QImage;

namespace StudentPhoto {

// A photo as the database keeps it (tsiswa.photo_masuk): JPEG at quality 85. Throws AppError when
// it cannot be encoded (Qt's JPEG plugin missing).
QByteArray encode(const QImage &image);

} // namespace StudentPhoto
