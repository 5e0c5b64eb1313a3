/*
 * Steps a progress bar by timer. From 0 to 3, three ticks move it and the fourth calls then; if
 * the bar is destroyed first, then is not called.
 */
#include "forms/pacedprogress.h"

#include <QProgressBar>
#include <QTimer>

#include <memory>

void RunProgress(QProgressBar *bar, int from, int to, int pauseMs, std::function<void()> then)
{
    bar->setValue(from);
    auto *timer = new QTimer(bar);
    timer->setTimerType(Qt::PreciseTimer);
    auto value = std::make_shared<int>(from);
    QObject::connect(timer, &QTimer::timeout, bar, [=]() {
        if (*value < to) {
            bar->setValue(++*value);
            return;
        }
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start(pauseMs);
}
