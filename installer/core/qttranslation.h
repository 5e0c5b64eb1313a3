#pragma once

// Qt's own texts (the folder dialog, the buttons of the system boxes) in
// the interface's language: Qt's Chinese translation is carried in the
// program, as a desktop without it would show English inside the Chinese
// interface. Installed after the program's own translation is chosen.
void InstallQtTranslation();
