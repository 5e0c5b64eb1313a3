#include "platform/soundcapture.h"

#include <QProcess>

void RegisterSoundCapture(const QString &filterPath)
{
    Q_UNUSED(filterPath)
    // A fixed script: no outside text reaches the shell. An existing source
    // is kept, so a reinstall does not stack a second copy; a missing sound
    // server is not worth a word on the installer's output.
    static const QString script = QStringLiteral(
        "{ pactl list short sources | cut -f2 | grep -qx virtual-audio-capturer || "
        "pactl load-module module-remap-source source_name=virtual-audio-capturer "
        "master=\"$(pactl get-default-sink).monitor\" "
        "source_properties=device.description=virtual-audio-capturer; } >/dev/null 2>&1");
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}
