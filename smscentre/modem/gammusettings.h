#pragma once

#include <QByteArray>
#include <QString>

// How GammuSession opens the modem: gammu's device and connection strings.
struct GammuSettings
{
    QByteArray device;     // "/dev/ttyUSB0"
    QByteArray connection; // "at115200"
    QString logFile;       // gammu's own trace of the conversation, empty for none
};
