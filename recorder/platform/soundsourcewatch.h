#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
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

    // Lists the sources now and again after every change, until stopped;
    // a server that ends is waited for and followed again once back.
    void start();
    void stop();
    bool isRunning() const { return m_following; }
    // Lists the sources now: a listing that finds no server says it is lost.
    void check();

signals:
    // The names of all sources, after each change; the first after
    // serverLost() says the server is back.
    void sourcesListed(const QStringList &names);
    void serverLost();

private:
    void subscribe();
    void onEvents();
    void onSubscriptionEnded();
    void list();
    void onListed();
    void lose();

    std::unique_ptr<ChildProcess> m_events;
    std::unique_ptr<ChildProcess> m_listing;
    // A change seen while a listing was running: list once more after it.
    bool m_listAgain = false;
    bool m_following = false;
    bool m_lost = false;
    // While the server is away, it is asked again now and then.
    QTimer m_retry;
};
