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

// Loads the source unless the server has it already, waiting a few seconds
// at most. Returns the index of the module loaded, "" when none was loaded
// (already there, or no server). filterPath names the designed filter file,
// which this system does not need.
QString registerSource(const QString &filterPath);
// Unloads the module of that index, only while it is still the source's
// remap (an index is reused after the server restarts).
void unregisterSource(const QString &moduleIndex);
// Unloads every module that makes the source, whoever loaded it.
void unregisterAnySource();

} // namespace SoundCapture
