#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

// Points HOME and USERPROFILE at a directory of the test's own, so that the
// recent-studies file of whoever runs the tests is never read or written.
void useProfile(const QString &dir);

// True for a Windows program that wine runs. Its wine prefix is the test run's
// own, so tests may change settings there that they leave alone on a real desktop.
bool runsUnderWine();

} // namespace testsupport

// Like QTEST_MAIN, with a temporary profile and the offscreen platform by default.
#define TARVIK_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir profile;                                                                     \
        testsupport::useProfile(profile.path());                                                   \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
