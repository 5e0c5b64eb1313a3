#include "engine/qglobal.h"
#include "engine/settings.h"
#include "platform/crashhandler.h"
#include "platform/endrequest.h"
#include "platform/singleinstance.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <memory>

int main(int argc, char *argv[])
{
    CrashHandler::install();
    // Every window is painted by the raster engine; loading the OpenGL
    // driver (a software rasteriser on most desktops without 3D drivers)
    // would add some 50 MB and a slower start for nothing.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    auto app = std::make_unique<QApplication>(argc, argv);
    QGlobal::init();
    Settings::open(QGlobal::configPath());

    if (argc > 1 && isElevatedRelaunch()) {
        registerAudioFilter(false);
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::close();
        return 0;
    }

    SingleInstance instance(QStringLiteral("Mirelcap2"));
    if (!instance.tryToRun()) {
        Settings::close();
        return 0;
    }

    auto window = std::make_unique<MainWindow>();
    EndRequest endRequest;
    QObject::connect(&endRequest, &EndRequest::requested, window.get(), &MainWindow::endOnRequest);
    QObject::connect(&instance, &SingleInstance::raiseRequested, window.get(), [&window] {
        window->raise();
        window->activateWindow();
    });
    window->show();
    const int exitCode = app->exec();
    Settings::close();
    return exitCode;
}
