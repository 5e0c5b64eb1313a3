#pragma once

// Where Qt looks for plugins in a recorder that carries its own Qt: its own
// folder first (qt.conf beside it names it), then the desktop's Qt 5
// folder, for the plugins it does not carry: input methods (fcitx, ibus)
// belong with the desktop's input-method service, and its version of them.
class PluginFolders
{
public:
    // Before the application object exists: Qt reads the folders then.
    static void useCarriedFirst();
    // Once it exists: Qt has read them, and the programs the recorder starts
    // (ffmpeg, the desktop's helpers) must not look in the recorder's folder.
    static void keepFromChildren();
};
