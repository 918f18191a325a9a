#pragma once

// A modem without hardware, for demonstrations and training, kept in folders under the program's
// home:
//
//   <home>/Modem/inbox/          one file per received SMS, UTF-8: the first line is the sender's
//                                number, the rest is the text. Files whose names start with a dot
//                                or end in ".tmp" or "~" are left alone, so a file can be written
//                                under such a name and renamed when complete.
//   <home>/Modem/inbox/handled/  SMS handled while deleteHandled is false (else removed).
//   <home>/Modem/sent.txt        one line per SMS sent: ISO time, number and text separated by
//                                tabs; in the text a line break is written \n, a tab \t and a
//                                backslash \\. Every SMS sent is reported delivered a second later.
//
// open() creates the folders. The inbox is read at Connect, whenever it changes and every
// pollInterval(); a file is delivered once per read until its handler reports back: handled ok it
// leaves the inbox, not ok it is delivered again at the next read.

#include "smsmodem.h"

#include <QHash>
#include <QSet>

class QFileSystemWatcher;
class QTimer;

// The simulated modem of the demo mode: the inbox folder plays the network, sent.txt the recipients.
class DemoModem : public SmsModem
{
    Q_OBJECT

public:
    explicit DemoModem(const QString &home, QObject *parent = nullptr);

    void open(Result done) override;
    QString manufacturer() const override;
    QString model() const override;
    QString imei() const override;
    void send(const QString &number, const QString &text, Result done) override;
    // Emits errorReported(lastError()).
    void reportError() override;
    QString lastError() const override { return m_lastError; }
    void reportHandled(const IncomingSms &sms, bool ok) override;

    void setPollInterval(int ms);
    QString inboxPath() const;
    QString sentPath() const;

private:
    void readInbox();
    int locationOf(const QString &fileName);

    QString m_home;
    bool m_connected = false;
    QString m_lastError;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_pollTimer = nullptr;
    QHash<QString, int> m_locations; // inbox file name -> Location given to it
    QHash<int, QString> m_files;     // and back
    QSet<int> m_delivered;           // delivered, handler not reported yet
    int m_nextReference = 0;
};
