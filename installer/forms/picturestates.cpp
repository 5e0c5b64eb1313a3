/*
 * Loads the three pictures of a button from one name prefix: "btn_close_" reads
 * "btn_close_normal", "btn_close_over" and "btn_close_down".
 */
#include "forms/picturestates.h"
#include "core/resourceroutines.h"

PictureStates LoadPictureStates(const QString &prefix)
{
    const QString type = QStringLiteral("file");
    PictureStates states;
    LoadPngResource(states.normal, prefix + QStringLiteral("normal"), type);
    LoadPngResource(states.over, prefix + QStringLiteral("over"), type);
    LoadPngResource(states.down, prefix + QStringLiteral("down"), type);
    return states;
}
