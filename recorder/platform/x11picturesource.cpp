/*
 * Supplies the ticked source with a maker that connects an X11AreaCapture and logs which slower
 * ways it has to use.
 */
#include "platform/x11picturesource.h"

#include "platform/x11areacapture.h"

X11PictureSource::X11PictureSource(QByteArray displayName)
    : TickedPictureSource([displayName](const QRect &area, QString *error) {
          // Runs on the capture thread at each open(), so the closure holds its own copy of
          // displayName.
          std::unique_ptr<X11AreaCapture> capture =
              X11AreaCapture::connect(displayName, area, error);
          if (capture && !capture->sharedMemory())
              qInfo("X11 picture source: no shared memory with the X server, taking pictures "
                    "with GetImage");
          if (capture && !capture->damageTracked())
              qInfo("X11 picture source: the X server has no Damage extension, taking a "
                    "picture every tick");
          return std::unique_ptr<AreaCapture>(std::move(capture));
      })
{
}
