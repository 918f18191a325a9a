#pragma once

#include "common/inifile.h"

#include <QString>

// The SMS centre's settings files, in the home's Config folder.
namespace SmsCentreFiles {

// The database's path (section "Lokasi") and the school's sign-off lines (section "SMS").
inline const QString Settings = QStringLiteral("Config.ini");
// Section "SMS", key "NotifikasiLangsung" of the settings file: 1 sends each student's arrival
// notice as he is marked.
inline bool liveNoticesOn(const QString &settingsFile)
{
    return IniFile(settingsFile).readString(QStringLiteral("SMS"), QStringLiteral("NotifikasiLangsung")).trimmed() ==
           QStringLiteral("1");
}
// The modem remembered after the last successful connect.
inline const QString ModemSettings = QStringLiteral("CModem.ini");

} // namespace SmsCentreFiles
