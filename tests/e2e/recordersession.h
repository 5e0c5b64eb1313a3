#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The real recorder as its own process, seen and driven only from outside:
// its windows are found through the X server (by owner and size), keys and
// clicks go through xdotool, its ffmpeg children are found in /proc.
class RecorderSession
{
public:
    // The recorder's windows, told apart by their size.
    enum class Window { Main, Overlay, Bar, Notice, Message };

    RecorderSession();
    ~RecorderSession();

    // Writes config.ini as a returning user would have it: not a first
    // start, the given sound source and format, videos into outputFolder.
    // The recorder these tests drive: the built one, or another copy of it
    // (the installer's payload, unpacked) named by MIRELCAP_UNDER_TEST.
    static QString underTest();
    static void writeConfig(int audioType, int format, const QString &outputFolder);
    // One more value in config.ini, as "group/key".
    static void writeConfigValue(const QString &key, const QVariant &value);
    // config.ini as these bytes, as typed by hand.
    static void writeConfigText(const QByteArray &text);

    // Qt's scale factor of the recorder's desktop: its windows are that much
    // larger on the screen.
    void setScale(qreal scale) { m_scale = scale; }

    // For the recorder's process: a variable set (or, with a null value,
    // removed) on top of the test's environment.
    void setEnvironment(const QString &name, const QString &value);
    // The recorder to start: the built one by default (an installed copy,
    // for instance).
    void setProgram(const QString &path) { program = path; }
    // The folder the recorder is started in; its own folder by default.
    void setWorkingFolder(const QString &folder) { workingFolder = folder; }

    // The recorder's environment (sound server, folders); the test's own
    // unless set before start().
    void setEnvironment(const QProcessEnvironment &environment) { this->environment = environment; }
    // Starts the recorder, with the given command-line arguments.
    bool start(const QStringList &arguments = {});
    // Runs the recorder's executable once more, in the same environment, to
    // its end; returns its exit code (-1 when it did not end normally), and
    // what it wrote to its error output in *errors.
    int command(const QStringList &arguments, QString *errors = nullptr) const;
    bool isRunning() const;
    qint64 pid() const;
    // What the recorder has printed so far.
    QString output() const;
    // Ends the recorder and prints what it wrote, for failing tests.
    void stop();

    QRect find(Window window) const;
    bool isShown(Window window) const { return !find(window).isEmpty(); }

    // Records an area of the running recorder (main window shown, default
    // hotkeys) until its first segment in outputFolder holds a few seconds;
    // the capturing ffmpeg's id, or 0 when the recording did not get there.
    qint64 recordAFewSeconds(const QString &outputFolder) const;

    // Runs ffmpeg for a capture (not a device listing) as a child now?
    bool isCapturing() const;

    // Waits for the overlay, drags out the area on it and confirms it with a
    // double click; false when the overlay did not come up.
    bool selectArea(const QRect &area);

    // Where a window of this size sits centred on the screen.
    static QPoint centredOnScreen(const QSize &size);

    static void key(const QString &name);
    static void click(const QPoint &point, int repeat = 1);
    static void drag(const QPoint &from, const QPoint &to);
    // Clicks the leftmost button of the message dialog (OK).
    void acceptMessage();

    static QString xdotool(const QStringList &arguments);
    static QString run(const QString &program, const QStringList &arguments,
                       int *exitCode = nullptr);

private:
    QProcessEnvironment processEnvironment() const;
    QList<QRect> visibleWindows() const;
    bool isScaled(int screenPixels, int windowPixels) const;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QProcess> process;
    qreal m_scale = 1;
    QList<QPair<QString, QString>> environmentChanges;
    QString workingFolder;
    QString program = underTest();
};
