#pragma once

#include <QString>

class Tfmodul;

// What the SMS centre says while the school has not named itself.
namespace SchoolNotice {

QString unnamed();

// The notice while the school on fmodul's database has no name (and the machine's Config.ini
// gives no second sign-off line); empty otherwise. Throws AppError.
QString standing(const Tfmodul &fmodul);

} // namespace SchoolNotice
