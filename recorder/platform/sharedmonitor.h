#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Which of the desktop's screens a shared monitor is, when the desktop's
// portal says only how large it is, not where it sits (nor its name: the
// portal's stream properties carry none).
class SharedMonitor
{
public:
    struct Screen {
        QString name;
        QRect geometry; // device pixels
    };
    struct Match {
        QRect geometry;
        QString name;
        // Several screens (or none) fit: the pointer's was taken.
        bool guessed = false;
    };

    // The one screen of this size; among several of that size (or none) the
    // one under the pointer (device pixels).
    static Match find(const QSize &size, const QList<Screen> &screens, const QPoint &pointer);
    // The application's screens, in device pixels, and the pointer there.
    static QList<Screen> screens();
    static QPoint pointer();
};
