#pragma once

#include <QString>

struct SignOff;

// What the SMS centre says while the school has not named itself.
namespace SchoolNotice {

QString unnamed();

// The notice while the SMS end without the school's name (its database names none and the
// machine's Config.ini gives no second sign-off line): the lines as SignOff::read gave them;
// empty otherwise.
QString standing(const SignOff &lines);

} // namespace SchoolNotice
