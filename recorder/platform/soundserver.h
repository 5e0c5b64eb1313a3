#pragma once

#include <QString>
#include <functional>

class QObject;

// The system-sound source "virtual-audio-capturer" on the sound server: a
// remap of the default output's monitor, so it delivers what the computer
// plays. It lasts while the sound server runs.
namespace SoundServer
{

constexpr char kSystemSoundSource[] = "virtual-audio-capturer";

// Loads the source unless the server has it already; with replace, drops any
// earlier copy and loads a fresh one (the default output may have changed).
// True when the sound server now offers the source.
bool loadSystemSoundSource(bool replace);

// The same beside the event loop (each pactl call may take up to 30 s on a
// server that does not answer): done(loaded) follows unless context has gone.
void loadSystemSoundSourceAside(bool replace, QObject *context, std::function<void(bool)> done);

// Drops every loaded copy of the source; true when none is left.
bool unloadSystemSoundSource();

} // namespace SoundServer
