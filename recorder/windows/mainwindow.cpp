#include "windows/mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Tavrix录屏软件"));
    resize(640, 400);
}
