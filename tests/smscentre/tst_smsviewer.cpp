#include <QTest>

class TestSmsViewer : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(TestSmsViewer)
#include "tst_smsviewer.moc"
