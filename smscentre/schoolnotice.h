#pragma once

#include <QString>

// What the SMS centre says while the school has not named itself.
namespace SchoolNotice {

inline QString unnamed()
{
    return QStringLiteral("Nama sekolah belum diisi; SMS dikirim tanpa nama sekolah "
                          "(hadirama-admin school DATABASE --name \"…\")");
}

} // namespace SchoolNotice
