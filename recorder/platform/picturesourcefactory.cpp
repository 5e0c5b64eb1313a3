#include "engine/picturesource.h"
#include "platform/portalpicturesource.h"
#include "platform/screencastsession.h"
#include "platform/x11picturesource.h"

std::unique_ptr<PictureSource> PictureSource::forThisSession()
{
    // A Wayland desktop's screen is read through the share the user granted
    // for this recording; without one, the X server's.
    if (const ScreenCastSession *session = ScreenCastSession::current())
        return std::make_unique<PortalPictureSource>(*session);
    return std::make_unique<X11PictureSource>();
}
