#pragma once

#include <QString>

// The system-sound device "virtual-audio-capturer" is a source of the user's
// sound server (a remap of the default output's monitor), not a file: the
// installer asks the server for it once the product is in place. The request
// runs detached and is not waited for; when no sound server answers nothing
// happens and the recorder offers the registration itself on its first start.
// filterPath names the designed filter file, which this system does not need.
void RegisterSoundCapture(const QString &filterPath);
