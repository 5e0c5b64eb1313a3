#include "core/appendedresources.h"
#include "core/fileroutines.h"
#include "forms/tfrmcomminst.h"
#include "uilanguage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    // The payload travels appended to the one-file installer.
    AppendedResources payload;
    payload.registerFrom(GetExePath());
    UiLanguage::install(QStringLiteral("quorrel"));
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
