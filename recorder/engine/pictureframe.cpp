#include "engine/pictureframe.h"

#include <ctime>

qint64 PictureFrame::now_us()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
