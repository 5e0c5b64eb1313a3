#include "engine/picturesource.h"
#include "platform/x11picturesource.h"

std::unique_ptr<PictureSource> PictureSource::forThisSession()
{
    return std::make_unique<X11PictureSource>();
}
