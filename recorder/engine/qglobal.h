#pragma once

#include <QObject>
#include <QString>

// The recorder's per-user folders, computed once at start-up. (The design's
// name; not one of Qt's classes.)
class QGlobal : public QObject
{
    Q_OBJECT
public:
    static void init();
    static QString configPath();
    static QString defaultOutputPath();
};
