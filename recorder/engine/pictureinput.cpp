/*
 * Builds the ffmpeg input options that grab the X screen named by DISPLAY, whole or cut to an
 * area.
 */
#include "engine/pictureinput.h"

std::unique_ptr<PictureInput> PictureInput::forThisSession()
{
    return std::make_unique<X11GrabInput>();
}

QStringList X11GrabInput::arguments(const QRect &area, const QString &frameRate) const
{
    QStringList input{QStringLiteral("-f"),          QStringLiteral("x11grab"),
                      QStringLiteral("-framerate"),  frameRate,
                      QStringLiteral("-draw_mouse"), QStringLiteral("1")};
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    if (!area.isEmpty()) {
        input << QStringLiteral("-video_size")
              << QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
        // The corner follows the display name: an area at 100,50 on :0 gives :0+100,50.
        display += QStringLiteral("+%1,%2").arg(area.left()).arg(area.top());
    }
    return input << QStringLiteral("-i") << display;
}
