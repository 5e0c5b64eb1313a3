/*
 * Gives the installer's tests a private world and the means to drive its forms. FreshHome points
 * the environment at a temporary home, and renewCase() pairs it with a new ServiceServer whose
 * address goes into the environment. EmbeddedResources swaps the compiled-in resources for a set
 * built from a test's settings and payload, which shippedSettings() and makeZip() help to produce.
 * DialogAnswerer closes modal dialogs from a timer while a form is being driven, and ErrorOutput
 * diverts stderr into a file. Environment, resources and stderr belong to the whole process, so
 * the objects that change them put them back in their destructors and their lifetimes must not
 * overlap carelessly.
 */
#include "installertest.h"

#include "serviceserver.h"
#include "testfiles.h"
#include "textfit.h"

#include "core/registryroutines.h"
#include "forms/tfrmcomminst.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmmsgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QStackedWidget>
#include <QtTest>
#include <zip.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The destructor restores just these names, so a variable newly set in the constructor has to be
// added here too.
const QByteArray kVariables[] = {
    "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
    "PATH"};

// The desktop's opener as found once per process (the toolkit remembers it),
// so it lives as long as the process and writes into the current home.
QString fakeOpenerDir()
{
    static QTemporaryDir dir;
    // The script is written on the first call and reused afterwards. It expands $HOME when it
    // runs, so one copy logs into whichever home is current at that moment.
    static const bool written =
        writeFile(dir.filePath(QStringLiteral("xdg-open")),
                  "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened.txt\"\n", true);
    return written ? dir.path() : QString();
}

} // namespace

FreshHome::FreshHome()
{
    // The old values are read before the first qputenv() below; PATH is also needed again at the
    // end, to follow the opener's folder.
    for (const QByteArray &name : kVariables)
        m_saved.insert(name, qgetenv(name.constData()));
    // Made before TMPDIR points into this home, so it outlives it.
    const QString opener = fakeOpenerDir();
    const QString home = m_dir.path();
    const QString runtime = home + QStringLiteral("/runtime");
    for (const QString &folder : {runtime, home + QStringLiteral("/tmp")})
        QDir().mkpath(folder);
    // The XDG rules ask for a runtime folder that its owner alone can access, and Qt checks the
    // permissions.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataDir()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(home + QStringLiteral("/tmp")));
    // Pages and files the installer opens are noted instead of opened.
    qputenv("PATH", QFile::encodeName(opener + QLatin1Char(':')) + m_saved.value("PATH"));
}

FreshHome::~FreshHome()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        qputenv(it.key().constData(), it.value());
}

QString FreshHome::installDir() const
{
    return dataDir() + QStringLiteral("/Tavrix录屏软件");
}

QString FreshHome::desktopEntry() const
{
    return path() + QStringLiteral("/Desktop/Tavrix录屏软件.desktop");
}

QString FreshHome::startMenuEntry(const QString &name) const
{
    return dataDir() + QStringLiteral("/applications/Tavrix录屏软件/") + name +
           QStringLiteral(".desktop");
}

QStringList FreshHome::opened() const
{
    // The script adds one line per opening. A log that does not exist yet reads as nothing opened.
    QFile file(openedLog());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void renewCase(std::unique_ptr<FreshHome> &home, std::unique_ptr<ServiceServer> &server)
{
    // The previous case's home gives the environment back first.
    server.reset();
    // Assigning a new home without this reset would construct it while the old one still lived: it
    // would save the old home's values as the originals, and the old destructor would then
    // overwrite the new environment.
    home.reset();
    home = std::make_unique<FreshHome>();
    server = std::make_unique<ServiceServer>();
    // FreshHome does not save this variable, so it is set anew for every case, once the new server
    // has its address.
    qputenv("QUORREL_SERVICE_URL", server->baseUrl().toUtf8());
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Builds the archive in a temporary folder and returns its bytes, or an empty array when it cannot
// be created, closed or read back. A name ending in a slash becomes a folder entry, and a file
// name given twice keeps the later content.
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("made.zip")));
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto &entry : entries) {
        const QByteArray name = entry.first.toUtf8();
        if (entry.first.endsWith(QLatin1Char('/'))) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip reads the buffer when the archive is closed: keep a copy.
        void *data = malloc(static_cast<size_t>(entry.second.size()) + 1);
        // The allocation is one byte larger than the content so that an empty entry still gets a
        // real buffer; the extra byte is not copied or archived.
        memcpy(data, entry.second.constData(), static_cast<size_t>(entry.second.size()));
        // The last argument hands the buffer to libzip, which releases it with free(); that is why
        // it comes from malloc().
        zip_source_t *source =
            zip_source_buffer(archive, data, static_cast<zip_uint64_t>(entry.second.size()), 1);
        const zip_int64_t index =
            zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        const bool program = entry.first.endsWith(QLatin1String("Mirelcap")) ||
                             entry.first.endsWith(QLatin1String("ffmpeg"));
        // The upper 16 bits of the attributes hold the Unix mode. For a program 0100755 is 0x81ED,
        // stored as 0x81ED0000: a regular file with rwxr-xr-x, so that it can be run once unpacked
        // by a tool that honours modes.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, (program ? 0100755u : 0100644u) << 16);
    }
    // The archive is written here and not by the calls above, so the sources and the temporary
    // folder must last until now.
    if (zip_close(archive) != 0)
        return {};
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installer's compiled-in resources come first in every lookup, so a
// test's own settings replace them as a whole while it runs.
static void dropCompiledResources()
{
    // Qt's resource macros declare a function on the spot and do not work inside a namespace, so
    // these two helpers stand outside the unnamed one.
    Q_CLEANUP_RESOURCE(installer);
}

static void restoreCompiledResources()
{
    Q_INIT_RESOURCE(installer);
}

EmbeddedResources::EmbeddedResources(const QByteArray &settings, const QByteArray &payload,
                                     const QByteArray &downloadDigest)
{
    // The installer's resource list with its paths made absolute, the
    // settings replaced and the payload added.
    QFile source(QStringLiteral(INSTALLER_QRC));
    // This and the later early returns come before the compiled-in resources are dropped, so a
    // failed build leaves them in place.
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QString sourceDir = QFileInfo(source).absolutePath();
    QString list = QString::fromUtf8(source.readAll());
    // Three groups: the opening tag, the path and the closing tag. Only the path is exchanged, so
    // aliases and other attributes survive.
    const QRegularExpression entry(QStringLiteral("(<file[^>]*>)([^<]+)(</file>)"));
    QString rewritten;
    int last = 0;
    for (auto it = entry.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // rcc resolves relative paths against the list's own folder, and the rewritten list lies
        // in the temporary one.
        QString path = sourceDir + QLatin1Char('/') + match.captured(2);
        if (match.captured(1).contains(QLatin1String("\"configfile\"")))
            path = m_dir.filePath(QStringLiteral("configfile"));
        // Copies the text since the previous match, then the changed entry. With a match from 40
        // to 70, characters 0 to 39 are copied and last becomes 70.
        rewritten += list.mid(last, match.capturedStart() - last) + match.captured(1) + path +
                     match.captured(3);
        last = match.capturedEnd();
    }
    rewritten += list.mid(last);
    // Has to match the resource list's text exactly; otherwise the replacement below finds nothing
    // and the payload is left out.
    const QString fileRoot = QStringLiteral("<qresource prefix=\"/file\">");
    for (const QString &extra : {QStringLiteral("zipfile"), QStringLiteral("zipdigest")}) {
        const QByteArray &content = extra == QLatin1String("zipfile") ? payload : downloadDigest;
        // Null and empty differ here: a null array leaves the entry out, while an empty one that
        // is not null is embedded as a file of no bytes.
        if (!content.isNull())
            rewritten.replace(fileRoot, fileRoot + QStringLiteral("<file alias=\"%1\">%2</file>")
                                                       .arg(extra, m_dir.filePath(extra)));
    }

    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("configfile"), settings},
        {QStringLiteral("zipfile"), payload},
        {QStringLiteral("zipdigest"), downloadDigest},
        {QStringLiteral("embedded.qrc"), rewritten.toUtf8()}};
    for (const auto &file : files) {
        QFile out(m_dir.filePath(file.first));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return;
    }
    m_rcc = m_dir.filePath(QStringLiteral("embedded.rcc"));
    // execute() returns a negative number when rcc cannot be started or crashes, so comparing with
    // 0 catches that as well as an error exit.
    if (QProcess::execute(QStringLiteral(RCC_EXECUTABLE),
                          {QStringLiteral("--binary"),
                           m_dir.filePath(QStringLiteral("embedded.qrc")), QStringLiteral("-o"),
                           m_rcc}) != 0)
        return;
    dropCompiledResources();
    m_registered = QResource::registerResource(m_rcc);
    if (!m_registered)
        restoreCompiledResources();
}

EmbeddedResources::~EmbeddedResources()
{
    if (!m_registered)
        return;
    // Undone in reverse order. The .rcc file is still there, because the members, with the
    // temporary folder, are destroyed after this body.
    QResource::unregisterResource(m_rcc);
    restoreCompiledResources();
}

QByteArray shippedSettings(const QHash<QString, QVariant> &changes)
{
    // Reads whatever is registered now, so during the life of an EmbeddedResources this gives the
    // test's settings. Keys in changes replace existing ones or are added.
    QFile file(QStringLiteral(":/file/configfile"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        settings.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return QJsonDocument(settings).toJson();
}

QByteArray quietSettings(QHash<QString, QVariant> changes)
{
    // Set last, so it wins over a value the caller passed; the hash is a copy and the caller's
    // stays as it was.
    changes.insert(QStringLiteral("RegDllName"), QString());
    return shippedSettings(changes);
}

QString shownPage(const TFrmCommInst &form)
{
    return form.findChild<QStackedWidget *>(QStringLiteral("cnMain"))
        ->currentWidget()
        ->objectName();
}

bool clickAndWait(TFrmCommInst &form, const char *button, int timeoutMs)
{
    form.findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
    const QWidget *close = form.findChild<QWidget *>(QStringLiteral("imgbtnClose"));
    // An enabled close button is taken as the end of the work, which suits actions that disable it
    // before click() returns. Events run during the wait; false means the time ran out.
    return QTest::qWaitFor([close] { return close->isEnabled(); }, timeoutMs);
}

DialogAnswerer::DialogAnswerer(QList<bool> answers) : m_answers(std::move(answers))
{
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    // A modal dialog runs its own event loop, in which this timer keeps firing, so the dialog can
    // be closed although the code that opened it is blocked.
    m_timer.start(50);
}

void DialogAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_texts << box->text();
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        if (!yes) {
            box->accept();
            return;
        }
        // With no answers left a question box gets No, unlike the installer's own confirm box
        // below, which then gets yes.
        const bool answer = !m_answers.isEmpty() && m_answers.takeFirst();
        (answer ? yes : box->button(QMessageBox::No))->click();
        return;
    }
    if (qobject_cast<TFrmMsgBox *>(modal) || qobject_cast<TFrmConfirmbox *>(modal)) {
        auto *message = modal->findChild<QLabel *>(QStringLiteral("lblMsg"));
        m_texts << (message ? message->text() : QString());
        const QString cut = message ? cutOffIn(message) : QStringLiteral("no lblMsg");
        if (!cut.isEmpty())
            m_cutOff << cut;
        // The order of the tests matters: a TFrmMsgBox takes no answer from the list. With one
        // answer, false, a message followed by a confirm box gives yes to the message and false to
        // the confirm box.
        const bool yes =
            qobject_cast<TFrmMsgBox *>(modal) || m_answers.isEmpty() || m_answers.takeFirst();
        static_cast<QDialog *>(modal)->done(yes ? 1 : 2);
    }
}

ErrorOutput::ErrorOutput()
{
    // Text buffered so far still goes to the old stderr. Redirecting the descriptor rather than
    // the stream also catches child processes that inherit it.
    std::fflush(stderr);
    const int file = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("stderr"))).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return;
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

ErrorOutput::~ErrorOutput()
{
    if (m_saved < 0)
        return;
    // Flushed before switching back, so pending text ends up in the file and not on the restored
    // stderr.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

QStringList ErrorOutput::lines()
{
    // Can be called during the capture; every call reads from the start and so returns the lines
    // written since construction, without blank ones.
    std::fflush(stderr);
    QFile file(m_dir.filePath(QStringLiteral("stderr")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString uninstallValue(const QString &name)
{
    // A missing key gives a null string, so uninstallEntryExists() is the way to tell it from a
    // key without this value.
    RegKey key;
    if (RegOpenKeyView(HKEY_LOCAL_MACHINE,
                       QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                      "tvxvideorecord_win"),
                       KEY_QUERY_VALUE, key) != ERROR_SUCCESS)
        return {};
    return RegReadSz(key, name);
}

bool uninstallEntryExists()
{
    RegKey key;
    return RegOpenKeyView(HKEY_LOCAL_MACHINE,
                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                         "tvxvideorecord_win"),
                          KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
}
