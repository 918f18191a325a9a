#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SmsModem;

// The modem settings file Config/CModem.ini, section "Config": the connection remembered after
// every successful connect and used again at the next start.
struct ModemSettings
{
    int mode = 1;
    int protocol = 1;
    QString com;       // the port as the operator chose or typed it
    QString parameter; // what the modem is opened with: the port, ", " and the speed
    QString manufaktur;
    QString model;
    QString imei;
    // "BatasKirim": how many seconds one send may take before the modem is opened afresh and the
    // SMS tried again; 0 for the built-in limit. Only read: a slow network's operator writes it.
    int sendLimitSeconds = 0;
    // "KirimUlangMenit": after a restart, a reply the modem may have been sending when the program
    // stopped goes again when it is at most this many minutes old; 0 never. Only read.
    int resendMinutes = 5;
    // "Jeda": the least milliseconds between two sends of this modem, where the operator limits
    // the SIM; 0 none. Only read.
    int pauseMs = 0;
    // "LaporanKirim": 1 (the default) asks the network for a delivery report of each SMS; 0 not.
    // Only read.
    bool reports = true;
    // "LaporanTungguDetik": an SMS that may have gone (the program stopped, or the modem fell
    // silent, after the modem had its whole text) and whose recipient got no delivery report this
    // many seconds after the modem's later SMS got theirs did not go, and is sent again; one that
    // gets its report went. 0: never sent again this way. Only with reports; only read.
    int reportWaitSeconds = 300;

    // The settings kept in the file, or nothing when they cannot be used: a missing file, or a
    // "Mode" or "Protocol" that is not a decimal integer (a missing one reads 1).
    static std::optional<ModemSettings> read(const QString &path);

    // Gives modem this connection (mode, protocol, parameter), its delivery reports and its send
    // limit; a handled SMS leaves the modem.
    void applyTo(SmsModem &modem) const;

    // Writes the eight keys in their order (Mode, Protocol, COMIndex, Com, Parameter, Manufaktur,
    // Model, IMEI), each at once. Throws AppError ("Unable to write to <path>") at the first that
    // cannot be written; the keys before it stay written.
    void write(const QString &path, int comIndex) const;

    // The modems of a pool: the file at firstPath (CModem.ini) as "Modem 1", then CModem2.ini,
    // CModem3.ini, … beside it up to CModem9.ini as "Modem 2", "Modem 3", …; those missing or
    // unusable are left out.
    struct Named;
    static QList<Named> readPool(const QString &firstPath);

    // The connection parameter for a port: the port followed by ", 115200".
    static QString parameterFor(const QString &port);
    // The port of a connection parameter: the text before its comma, trimmed.
    static QString portOf(const QString &parameter);
};

struct ModemSettings::Named
{
    QString name;
    QString path;
    ModemSettings settings;
};

// The serial ports of this machine ("/dev/ttyUSB0", "/dev/ttyS0", ...), in a stable order.
QStringList ListSerialPorts();
