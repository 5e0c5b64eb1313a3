/*
 * Reads the system clocks in whole microseconds and moves a wall-clock time onto the monotonic
 * clock by their present difference.
 */
#include "engine/pictureframe.h"

#include <ctime>

namespace
{
qint64 clock_us(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
} // namespace

qint64 PictureFrame::now_us()
{
    return clock_us(CLOCK_MONOTONIC);
}

double PictureFrame::fromWallClock_s(double wall_s)
{
    return wall_s - double(clock_us(CLOCK_REALTIME) - clock_us(CLOCK_MONOTONIC)) / 1e6;
}
