// Prints the recorder's own ffmpeg commands, one argument a line, for a test
// to run them with another ffmpeg (the payload's, in a pristine system):
//   payloadcommands picture OUTPUT text|image   a segment's picture run
//   payloadcommands sound OUTPUT                the system sound's run
//   payloadcommands join LIST OUTPUT SEGMENT... the join (LIST is written)
#include "engine/capturecommand.h"
#include "engine/joincommand.h"
#include "engine/qwatermark.h"
#include "engine/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

int print(const FFmpegCommand &command)
{
    for (const QString &argument : command.arguments)
        std::printf("%s\n", qPrintable(argument));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2)
        return 2;
    // The watermark's setters write its settings: into a folder of their own.
    QTemporaryDir settings;
    Settings::open(settings.filePath(QStringLiteral("config.ini")));
    QWaterMark mark(false);
    CaptureCommand capture;
    capture.sound = SoundChoice::System;
    if (arguments.at(0) == QLatin1String("picture") && arguments.size() == 3) {
        const bool text = arguments.at(2) == QLatin1String("text");
        mark.setMarkType(text ? MarkKind::Text : MarkKind::Image);
        mark.setTextMark(QStringLiteral("Mirelcap 水印"));
        mark.setTextMarkFontSize(40);
        mark.setTextMarkColor(1);
        mark.setTextMarkPos(1);
        mark.setImageMarkPos(0);
        capture.watermark = &mark;
        return print(capture.pictureCommand(arguments.at(1)));
    }
    if (arguments.at(0) == QLatin1String("sound"))
        return print(capture.soundCommand(SoundSource::System, arguments.at(1)));
    if (arguments.at(0) == QLatin1String("join") && arguments.size() > 3) {
        const JoinCommand join(arguments.mid(3));
        QFile list(arguments.at(1));
        if (!list.open(QIODevice::WriteOnly) || list.write(join.listText().toUtf8()) < 0)
            return 1;
        return print(join.command(arguments.at(1), arguments.at(2)));
    }
    return 2;
}
