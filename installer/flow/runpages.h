#pragma once

#include <QString>
#include <functional>

class QWidget;

// What an install or uninstall run shows on the installer's window: the
// flow decides which page follows which, the window only shows them.
class RunPages
{
public:
    enum class Page { Install, Installing, Installed, Uninstall, Removing, Removed };

    virtual void showPage(Page page) = 0;
    // The line under the install's progress bar.
    virtual void showStatus(const QString &text) = 0;
    virtual void showProgress(int value) = 0;
    // The shown role's bar from one value to another, one step every
    // pauseMs, then then.
    virtual void runProgress(int from, int to, int pauseMs, std::function<void()> then) = 0;
    // The install stopped: the progress page says why and offers the way
    // back to the first page.
    virtual void showFailure(const QString &text) = 0;
    // What became of a running recorder; empty hides the note.
    virtual void showRecorderNote(const QString &text) = 0;
    // What the uninstall kept in the folder (empty hides it), names as a
    // tool tip.
    virtual void showKept(const QString &text, const QString &names) = 0;
    virtual void showTargetFolder(const QString &folder) = 0;
    // Taken away while a run must not be cut short; hidden too when hide.
    virtual void showCloseButton(bool shown, bool hide) = 0;
    // The window goes for good: the program ends once the run is over.
    virtual void hideForGood() = 0;
    virtual void closeWindow() = 0;
    // The program's exit code from now on.
    virtual void setExitCode(int exitCode) = 0;
    virtual void endProgram() = 0;
    // The window a question box belongs to.
    virtual QWidget *owner() = 0;

protected:
    ~RunPages() = default;
};
