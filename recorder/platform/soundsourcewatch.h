#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class ChildProcess;

// The sources the sound server offers, told again whenever one comes or goes
// (a microphone unplugged, a module unloaded). A stream whose source goes is
// moved by the server to another source without a word to its reader, so
// the recorder has to watch the server itself.
class SoundSourceWatch : public QObject
{
    Q_OBJECT
public:
    explicit SoundSourceWatch(QObject *parent = nullptr);
    ~SoundSourceWatch() override;

    // Lists the sources now and again after every change, until stopped.
    void start();
    void stop();
    bool isRunning() const { return m_events != nullptr; }

signals:
    // The names of all sources, after each change.
    void sourcesListed(const QStringList &names);

private:
    void onEvents();
    void list();
    void onListed();

    std::unique_ptr<ChildProcess> m_events;
    std::unique_ptr<ChildProcess> m_listing;
    // A change seen while a listing was running: list once more after it.
    bool m_listAgain = false;
};
