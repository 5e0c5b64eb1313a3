#pragma once

#include "platform/tickedpicturesource.h"

class ScreenCastSession;

// A Wayland desktop's monitor as the portal shares it (see
// ScreenCastSession), read on the source's ticks.
class PortalPictureSource : public TickedPictureSource
{
public:
    explicit PortalPictureSource(const ScreenCastSession &session);
};
