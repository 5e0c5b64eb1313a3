#include "core/appendedresources.h"
#include "core/fileroutines.h"
#include "core/qttranslation.h"
#include "forms/tfrmcomminst.h"
#include "platform/xdgenvironment.h"
#include "uilanguage.h"

#include <QApplication>
#include <cstring>

namespace
{

// The unattended install runs over ssh and from scripts too, where there
// is no display: its window is never shown, so it runs on the platform
// that needs none. Bundles of this program carry that plugin
// (platforms/libqoffscreen.so) beside the display's.
void chooseUnattendedPlatform(int argc, char *argv[])
{
    const bool unattended = argc > 1 && std::strcmp(argv[1], "/autoinst") == 0;
    if (unattended && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char *argv[])
{
    XdgEnvironment::ignoreRelativeValues();
    chooseUnattendedPlatform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    // The payload travels appended to the one-file installer.
    AppendedResources payload;
    payload.registerFrom(GetExePath());
    UiLanguage::install(QStringLiteral("quorrel"));
    InstallQtTranslation();
    // The window decides when the program ends, also when it never shows
    // (the unattended install) or a message box was the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    TFrmCommInst form(QCoreApplication::arguments());
    QObject::connect(&form, &TFrmCommInst::quitRequested, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (form.showMainForm())
        form.show();
    return app.exec();
}
