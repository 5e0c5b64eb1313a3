#pragma once

#include "platform/areacapture.h"
#include "platform/pipewireframes.h"

#include <QByteArray>
#include <QRect>
#include <memory>

// One area of a desktop's stream: a frame whenever a new picture came and
// the area looks different in it.
class PortalAreaCapture : public AreaCapture
{
public:
    // area in the stream's pixels, empty for all of it; cut to the picture
    // and to an even size.
    PortalAreaCapture(std::shared_ptr<PipeWireFrames> frames, const QRect &area);

    PictureFrame frameIfChanged(qint64 tick_us) override;
    void takeNextPicture() override { m_due = true; }
    bool broken() const override { return m_frames->hasEnded(); }
    QString description() const override;

private:
    const std::shared_ptr<PipeWireFrames> m_frames;
    const QRect m_area;
    QSize m_size; // of every frame: the first one's
    quint64 m_lastNumber = 0;
    QByteArray m_lastArea; // the area's pixels as last delivered
    bool m_due = true;
};
