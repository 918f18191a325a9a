#pragma once

class QCoreApplication;

// The programs speak Indonesian also where Qt speaks for them: the buttons of message boxes, the
// file, print and date dialogs, the month names of a calendar.
namespace Translations {

// Installs the Indonesian translation of Qt's own strings and makes Indonesian the default
// locale. False when the translation could not be loaded (the English texts stay).
bool install(QCoreApplication &app);

} // namespace Translations
