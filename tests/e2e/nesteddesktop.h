#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A desktop of its own for one test: an X screen of the given size divided
// into monitors as a multi-monitor desktop is, openbox managing it, and a
// known picture on it. The suite's own display is left alone.
class NestedDesktop
{
public:
    ~NestedDesktop();

    // Empty when the desktop is ready, else why not. Monitors as
    // rectangles of the screen; none: the screen is one monitor. The
    // server's own options come last (a missing extension, say).
    QString start(const QSize &screen, const QList<QRect> &monitors = {},
                  const QStringList &serverOptions = {});
    void stop();

    QString display() const { return m_display; }
    // Runs a tool on this desktop to its end; its standard output, trimmed.
    QString run(const QString &program, const QStringList &arguments) const;

    // Shows the picture as the desktop's background.
    bool setBackground(const QImage &picture) const;
    // The screen as 8-bit grey values, row by row, as ffmpeg converts it.
    QByteArray greyScreen() const;
    QSize size() const { return m_size; }

private:
    QProcessEnvironment environment() const;

    QTemporaryDir folder;
    QSize m_size;
    QString m_display;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> windowManager;
};
