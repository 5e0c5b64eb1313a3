/*
 * Picks where a screen's picture comes from: the portal's stream when a share is given, otherwise
 * the X server.
 */
#include "engine/picturesource.h"
#include "platform/portalpicturesource.h"
#include "platform/screencastsession.h"
#include "platform/x11picturesource.h"

std::unique_ptr<PictureSource> PictureSource::forScreen(const ScreenCastSession *share)
{
    if (share)
        return std::make_unique<PortalPictureSource>(*share);
    return std::make_unique<X11PictureSource>();
}
