/*
 * Opens captures of the shared stream's areas for the ticked source, each holding the frames by
 * shared pointer.
 */
#include "platform/portalpicturesource.h"

#include "platform/portalareacapture.h"
#include "platform/screencastsession.h"

PortalPictureSource::PortalPictureSource(const ScreenCastSession &session)
    : TickedPictureSource([frames = session.frames(), placement = session.placement()](
                              const QRect &area, QString *error) -> std::unique_ptr<AreaCapture> {
          if (!frames || frames->hasEnded()) {
              *error = QStringLiteral("the desktop no longer shares its screen");
              return nullptr;
          }
          // The size comes from the latest picture, so it is empty until the first has arrived.
          const QSize streamSize = frames->latest().image.size();
          return std::make_unique<PortalAreaCapture>(
              frames, ScreenCastSession::toStreamPixels(area, placement, streamSize));
      })
{
}
