#pragma once

#include "platform/childprocess.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QProcess>
#include <QSize>
#include <QString>

// An X server of the test's own, started before the application so that the
// test's windows live on it: a screen nothing else draws on, or one whose
// mode can change (Xephyr, shown as a window of the suite's display). Ends
// with the test.
class OwnDisplay
{
public:
    // server: "Xvfb" or "Xephyr". Sets DISPLAY; false when it did not start.
    bool start(const QString &server, const QSize &screen);
    ~OwnDisplay();

private:
    ChildProcess process; // ends with the test, even when the test aborts
};

// MIRELCAP_TEST_MAIN on an X server of the test's own.
#define MIRELCAP_OWN_DISPLAY_TEST_MAIN(TestClass, server, screen)                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        OwnDisplay display;                                                                        \
        if (!display.start(QStringLiteral(server), screen)) {                                      \
            qCritical(server " did not start");                                                    \
            return 1;                                                                              \
        }                                                                                          \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
