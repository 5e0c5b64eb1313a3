#pragma once

#include <QTemporaryDir>
#include <QtTest>

// Points HOME and the XDG folders at a fresh temporary folder, so no test
// touches the real user's files. The sound server (PULSE_SERVER) and the X
// display are kept.
class TestEnvironment
{
public:
    TestEnvironment();
    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};

// QTEST_MAIN with isolated user folders set before the application exists.
#define MIRELCAP_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char *argv[])                                                              \
    {                                                                                              \
        TestEnvironment environment;                                                               \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
