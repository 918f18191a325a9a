/*
 * Reads and writes the modem settings section of an INI file, turns a port into a connection
 * parameter and back, lists the serial ports, and hands settings to a modem. read gives nothing
 * for a missing file or a non-decimal Mode or Protocol, and clamps each tuning key to a range.
 * readPool calls read and portOf for up to nine numbered files. applyTo copies the connection onto
 * a modem and passes the send limit through setSendTimeLimit.
 */
#include "smscentre/modemsettings.h"

#include "common/inifile.h"
#include "smscentre/modem/smsmodem.h"
#include "smscentre/modem/smsmodemfactory.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString Section = u"Config"_s;

// Surrounding spaces are trimmed, so " 12 " gives 12; empty, non-numeric or out-of-int-range text
// gives nothing.
std::optional<int> decimal(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

std::optional<ModemSettings> ModemSettings::read(const QString &path)
{
    const IniFile ini(path);
    // The existence check uses the path IniFile resolves, not the path as given.
    if (!QFileInfo::exists(ini.resolvedPath()))
        return std::nullopt;
    // a file with only the Parameter (written by hand for a service) takes 1 for both
    const QString modeText = ini.readString(Section, u"Mode"_s);
    const QString protocolText = ini.readString(Section, u"Protocol"_s);
    // A Mode that is present but not decimal, such as "x", makes the whole file unusable.
    const auto mode = modeText.isEmpty() ? std::optional(1) : decimal(modeText);
    const auto protocol = protocolText.isEmpty() ? std::optional(1) : decimal(protocolText);
    if (!mode || !protocol)
        return std::nullopt;
    ModemSettings s;
    s.mode = *mode;
    s.protocol = *protocol;
    s.parameter = ini.readString(Section, u"Parameter"_s);
    s.manufaktur = ini.readString(Section, u"Manufaktur"_s);
    s.model = ini.readString(Section, u"Model"_s);
    s.imei = ini.readString(Section, u"IMEI"_s);
    s.com = ini.readString(Section, u"COM"_s);
    // A missing or unreadable BatasKirim reads 0, the built-in limit; values above 600 become 600,
    // and negative ones become 0.
    s.sendLimitSeconds = std::clamp(decimal(ini.readString(Section, u"BatasKirim"_s)).value_or(0), 0, 600);
    // A missing KirimUlangMenit keeps the field's default of 5; the ceiling is one day, 1440
    // minutes.
    s.resendMinutes =
        std::clamp(decimal(ini.readString(Section, u"KirimUlangMenit"_s)).value_or(s.resendMinutes), 0, 24 * 60);
    // The ceiling is ten minutes, 600000 ms.
    s.pauseMs = std::clamp(decimal(ini.readString(Section, u"Jeda"_s)).value_or(0), 0, 10 * 60 * 1000);
    // Only an exact "0" turns reports off; a missing key or any other text keeps them on.
    s.reports = ini.readString(Section, u"LaporanKirim"_s).trimmed() != u"0"_s;
    // A missing key keeps 300; the ceiling is one day, 86400 seconds.
    s.reportWaitSeconds = std::clamp(
        decimal(ini.readString(Section, u"LaporanTungguDetik"_s)).value_or(s.reportWaitSeconds), 0, 24 * 60 * 60);
    return s;
}

QList<ModemSettings::Named> ModemSettings::readPool(const QString &firstPath)
{
    QList<Named> pool;
    const QFileInfo first(firstPath);
    for (int n = 1; n <= 9; ++n) {
        // For a firstPath of /x/CModem.ini and n = 3 this gives /x/CModem3.ini; completeBaseName
        // drops only the last suffix.
        const QString path =
            n == 1 ? firstPath : first.dir().filePath(first.completeBaseName() + QString::number(n) + u".ini"_s);
        // A file whose Parameter has no port before its comma is left out. The numbering is not
        // closed up, so with CModem2.ini missing, CModem3.ini is still "Modem 3".
        if (const auto settings = read(path); settings && !portOf(settings->parameter).isEmpty())
            pool.append({u"Modem %1"_s.arg(n), path, *settings});
    }
    return pool;
}

void ModemSettings::write(const QString &path, int comIndex) const
{
    IniFile ini(path);
    ini.writeString(Section, u"Mode"_s, QString::number(mode));
    ini.writeString(Section, u"Protocol"_s, QString::number(protocol));
    ini.writeString(Section, u"COMIndex"_s, QString::number(comIndex));
    ini.writeString(Section, u"Com"_s, com);
    ini.writeString(Section, u"Parameter"_s, parameter);
    ini.writeString(Section, u"Manufaktur"_s, manufaktur);
    ini.writeString(Section, u"Model"_s, model);
    ini.writeString(Section, u"IMEI"_s, imei);
}

QString ModemSettings::parameterFor(const QString &port)
{
    // "/dev/ttyUSB0" gives "/dev/ttyUSB0, 115200", which portOf turns back into the port.
    return port + u", 115200"_s;
}

QString ModemSettings::portOf(const QString &parameter)
{
    // Text without a comma is taken whole, and an empty parameter gives an empty port.
    return parameter.section(u',', 0, 0).trimmed();
}

QStringList ListSerialPorts()
{
    QStringList ports;
    const QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : found)
        ports << info.systemLocation();
    // USB modems first (ttyACM, ttyUSB), then the rest, each in natural order (ttyS2 before ttyS10)
    std::sort(ports.begin(), ports.end(), [](const QString &a, const QString &b) {
        auto rank = [](const QString &p) { return p.contains(u"ttyACM"_s) || p.contains(u"ttyUSB"_s) ? 0 : 1; };
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // Comparing length first gives natural order only among names with one prefix. Names of
        // equal length, such as /dev/ttyACM0 and /dev/ttyUSB0, fall back to text order.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return ports;
}

void ModemSettings::applyTo(SmsModem &modem) const
{
    modem.connectionMode = mode;
    modem.connectionProtocol = protocol;
    modem.connectionParameter = parameter;
    modem.deleteHandled = true;
    modem.requestStatusReport = reports;
    // A limit of 0, which a missing BatasKirim gives, leaves the modem's own limit in place.
    setSendTimeLimit(&modem, sendLimitSeconds);
}
