#pragma once

#include <QRect>
#include <QStringList>
#include <memory>

// Where a segment's picture comes from: the ffmpeg input options of the
// picture run. The one place a new source (a desktop portal's stream, a
// source that grabs only what changed) plugs in.
class PictureInput
{
public:
    virtual ~PictureInput() = default;

    // area: in screen pixels, even-sized; empty means the whole screen.
    virtual QStringList arguments(const QRect &area, const QString &frameRate) const = 0;

    static std::unique_ptr<PictureInput> forThisSession();
};

// The X server's screen, grabbed by ffmpeg itself.
class X11GrabInput : public PictureInput
{
public:
    QStringList arguments(const QRect &area, const QString &frameRate) const override;
};
