#pragma once

#include <QString>

// Takes on the variables of a desktop session the test command started
// (display, bus, sound server): the file the environment variable names
// holds NAME=value lines. False with the reason when there is no session.
// Call before the application object exists.
bool enterSession(const char *variable, const char *desktop, QString *error);

// MIRELCAP_TEST_MAIN for a test that runs inside a desktop session when
// inSession holds: the session's variables (Session::enter) are taken on
// first.
#define MIRELCAP_SESSION_TEST_MAIN(TestClass, inSession, Session)                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QString error;                                                                             \
        if ((inSession) && !Session::enter(&error)) {                                              \
            qCritical().noquote() << error;                                                        \
            return 1;                                                                              \
        }                                                                                          \
        TestEnvironment environment;                                                               \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
