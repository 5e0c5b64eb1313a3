#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// Shared pieces of the install and uninstall tests.

// A fresh home with its XDG folders for one test case, set in this process's
// environment (children inherit it); the previous values come back after.
class FreshHome
{
public:
    FreshHome();
    ~FreshHome();
    QString path() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/.local/share"); }
    // The folder the installer picks by default.
    QString installDir() const;
    QString desktopEntry() const;
    QString startMenuEntry(const QString &name) const;
    // The file a stand-in "xdg-open" on PATH appends every opened target to.
    QString openedLog() const { return m_dir.path() + QStringLiteral("/opened.txt"); }
    QStringList opened() const;

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
};

class ServiceServer;

// A fresh home and a fresh service, which the installer is pointed at
// (QUORREL_SERVICE_URL), for the next test case.
void renewCase(std::unique_ptr<FreshHome> &home, std::unique_ptr<ServiceServer> &server);

// SHA-256 of bytes in lower-case hex.
QByteArray sha256Hex(const QByteArray &bytes);

// Builds a zip with libzip: entries of (name, content); names ending in "/"
// are folders; entries are executable when named "Mirelcap" or "ffmpeg".
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries);

// The installer's resources as a build with these settings and, when given,
// this payload (or the digest of the one it may download) would carry them,
// for as long as the object lives.
class EmbeddedResources
{
public:
    EmbeddedResources(const QByteArray &settings, const QByteArray &payload,
                      const QByteArray &downloadDigest = QByteArray());
    ~EmbeddedResources();
    bool isValid() const { return m_registered; }

private:
    QTemporaryDir m_dir;
    QString m_rcc;
    bool m_registered = false;
};

// The shipped settings, with keys changed as given (read while no
// EmbeddedResources lives).
QByteArray shippedSettings(const QHash<QString, QVariant> &changes = {});

// Settings that leave the sound server alone.
QByteArray quietSettings(QHash<QString, QVariant> changes = {});

class TFrmCommInst;
// The object name of the page the window shows.
QString shownPage(const TFrmCommInst &form);
// Clicks the window's button and waits until what the click started has
// ended, by when the close button it takes away meanwhile is back; false when
// that takes longer than timeoutMs.
bool clickAndWait(TFrmCommInst &form, const char *button, int timeoutMs = 60000);

// Answers every modal dialog that opens while it lives and notes its text:
// message boxes are confirmed, system yes/no questions get the given answers
// in turn (then "no"), the installer's own confirm boxes too (then "yes").
class DialogAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit DialogAnswerer(QList<bool> answers = {});
    QStringList texts() const { return m_texts; }
    // What was cut off in the installer's own boxes (see cutOffIn).
    QStringList cutOff() const { return m_cutOff; }

private:
    void poll();

    QTimer m_timer;
    QList<bool> m_answers;
    QStringList m_texts;
    QStringList m_cutOff;
};

// A value of the product's uninstall entry in the registry store; "" when
// the entry or the value is missing. exists() tells the entry apart.
QString uninstallValue(const QString &name);
bool uninstallEntryExists();

// Catches what this process writes to its error output while it lives.
class ErrorOutput
{
public:
    ErrorOutput();
    ~ErrorOutput();
    // The lines written so far.
    QStringList lines();

private:
    QTemporaryDir m_dir;
    int m_saved = -1;
};
