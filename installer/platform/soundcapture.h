#pragma once

#include <QString>

// The system-sound device "virtual-audio-capturer" is a source of the user's
// sound server (a remap of the default output's monitor), not a file: the
// installer asks the server for it once the product is in place. When no
// sound server answers nothing happens and the recorder offers the
// registration itself on its first start. Both calls block while the server
// answers: a window makes them in the background.
namespace SoundCapture
{

// What registerSource() did.
enum class Registration {
    Loaded,    // the server loaded the module marked with the tag
    NotLoaded, // the source was there already, or no server answers
    Unknown,   // asked, but whether the server loaded it could not be told
};

// Loads the source unless the server has it already, waiting a few seconds
// at most. The module carries tag among its source's properties, so that
// it alone can be found again: the user's own remap of that name, or one
// another install loaded, never carries it. filterPath names the designed
// filter file, which this system does not need.
Registration registerSource(const QString &filterPath, const QString &tag);
// Unloads the modules that make the source and carry tag.
void unregisterTagged(const QString &tag);
// Unloads the module of that index, only while it is still the source's
// remap (an index is reused after the server restarts): the form earlier
// installs noted.
void unregisterSource(const QString &moduleIndex);

} // namespace SoundCapture
