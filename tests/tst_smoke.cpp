/*
 * Checks that the test run sees a non-empty USERPROFILE environment variable.
 */
#include "TestMain.h"

class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void profileIsIsolated() { QVERIFY(!qEnvironmentVariableIsEmpty("USERPROFILE")); }
};

TARVIK_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
