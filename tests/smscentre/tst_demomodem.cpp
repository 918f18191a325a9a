#include "smscentre/modem/demomodem.h"

#include <QTest>

class TestDemoModem : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestDemoModem)
#include "tst_demomodem.moc"
