/*
 * Reads and writes string values under registry-style keys, and builds uninstall entries, file
 * associations and URL protocols from them. A RegKey holds just a root, a path and an access mask;
 * the functions make a RegistryStore for the root's name and address the key by its path. A key
 * therefore has to be opened through RegCreateKeyView or RegOpenKeyView before it is read or
 * written. The functions for whole entries chain these steps and stop early when a key cannot be
 * opened.
 */
#include "core/registryroutines.h"
#include "core/messageroutines.h"
#include "core/shellroutines.h"
#include "platform/registrystore.h"

#include <QLocale>

#include <algorithm>

namespace
{

const QString kUninstallKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");

QString rootName(RegRoot root)
{
    return root == HKEY_CLASSES_ROOT ? QStringLiteral("HKEY_CLASSES_ROOT")
                                     : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// The quotes keep a path with spaces together as one word of a command line.
QString quotedPath(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Opens or creates keyPath below key and gives its default value the
// command, only when it differs; true when it was written.
bool writeOpenCommand(const RegKey &key, const QString &command)
{
    RegKey commandKey;
    if (RegCreateKeyView(0, key.root(), key.path() + QStringLiteral("\\shell\\open\\command"),
                         KEY_ALL_ACCESS, commandKey) != ERROR_SUCCESS)
        return false;
    // An absent value reads as empty, so a newly created key differs from the command and gets
    // written. A failed write returns false just as an unchanged command does, and the callers
    // then skip the desktop refresh.
    if (RegReadSz(commandKey, QString()) == command)
        return false;
    return RegWriteSz(commandKey, QString(), command) == ERROR_SUCCESS;
}

} // namespace

void RegKey::open(RegRoot root, const QString &path, quint32 access)
{
    m_open = true;
    m_root = root;
    // The path is stored in the store's normalized form, so paths built from path(), such as those
    // of sub-keys, all start from that form.
    m_path = RegistryStore::normalizedPath(path);
    m_access = access;
}

long RegCreateKeyView(int view, RegRoot root, const QString &subKey, quint32 access, RegKey &key)
{
    // One view only: view 2 would add KEY_WOW64_64KEY, which selects nothing
    // here.
    Q_UNUSED(view)
    key.close();
    // The key was closed first: when creation fails it stays closed, and a caller that goes on
    // regardless cannot write to the key it held before.
    RegistryStore store(rootName(root));
    if (!store.createKey(subKey))
        return ERROR_WRITE_FAULT;
    key.open(root, subKey, access);
    return ERROR_SUCCESS;
}

long RegOpenKeyView(RegRoot root, const QString &subKey, quint32 access, RegKey &key)
{
    key.close();
    if (!RegistryStore(rootName(root)).keyExists(subKey))
        return ERROR_FILE_NOT_FOUND;
    key.open(root, subKey, access);
    return ERROR_SUCCESS;
}

QString RegReadSz(const RegKey &key, const QString &name)
{
    // A closed key reads as empty, the same as a missing value; the caller cannot tell the two
    // apart from the result.
    if (!key.isOpen())
        return QString();
    return RegistryStore(rootName(key.root())).value(key.path(), name);
}

long RegWriteSz(const RegKey &key, const QString &name, const QString &value)
{
    long code = ERROR_SUCCESS;
    // The first check that fails decides the code. The access test uses the mask given at opening:
    // KEY_READ (0x20019) lacks the 0x0002 bit of KEY_SET_VALUE and ends in ERROR_ACCESS_DENIED,
    // while KEY_ALL_ACCESS (0xF003F) contains it.
    if (!key.isOpen())
        code = ERROR_INVALID_HANDLE;
    else if (!(key.access() & KEY_SET_VALUE))
        code = ERROR_ACCESS_DENIED;
    else if (!RegistryStore(rootName(key.root())).setValue(key.path(), name, value))
        code = ERROR_WRITE_FAULT;
    // The error is both shown and returned, so a caller that also reports the code would tell the
    // user twice.
    if (code != ERROR_SUCCESS)
        ShowErrorCode(code);
    return code;
}

void RegWriteSzIfNotEmpty(const RegKey &key, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        RegWriteSz(key, name, value);
}

QStringList RegSubKeyNames(const RegKey &key)
{
    if (!key.isOpen())
        return {};
    return RegistryStore(rootName(key.root())).subKeys(key.path());
}

long RegDeleteSubKey(const RegKey &key, const QString &name)
{
    if (!key.isOpen())
        return ERROR_INVALID_HANDLE;
    RegistryStore store(rootName(key.root()));
    const QString path = key.path() + QLatin1Char('\\') + name;
    // A missing sub-key gets its own code. Whatever else keeps the store from deleting it comes
    // back as ERROR_ACCESS_DENIED.
    if (!store.keyExists(path))
        return ERROR_FILE_NOT_FOUND;
    return store.deleteKey(path) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

QString RegReadString(RegRoot root, const QString &keyPath, const QString &name)
{
    RegKey key;
    if (RegCreateKeyView(0, root, keyPath, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        return QString();
    return RegReadSz(key, name);
}

bool WriteUninstallEntry(const QString &softId, const QString &displayName, const QString &exePath,
                         const QString &publisher, const QString &version,
                         const QString &installDir)
{
    // The caller reports a failure once, in words: no box per failed value.
    RegistryStore store(rootName(HKEY_LOCAL_MACHINE));
    const QString key = UninstallKeyPath(softId);
    // The values are collected before anything is written, because the same list drives both the
    // writing and the comparison at the end.
    QList<QPair<QString, QString>> values = {
        {QStringLiteral("DisplayName"), displayName},
        {QStringLiteral("DisplayIcon"), quotedPath(exePath)},
        {QStringLiteral("UninstallString"), installDir + QStringLiteral("/unin.exe")}};
    // An unknown version or publisher is left out rather than stored as an empty value.
    if (!version.isEmpty())
        values.append({QStringLiteral("DisplayVersion"), version});
    if (!publisher.isEmpty())
        values.append({QStringLiteral("Publisher"), publisher});
    values.append({QStringLiteral("ExePath"), quotedPath(exePath)});
    if (!store.createKey(key))
        return false;
    for (const auto &value : qAsConst(values)) {
        if (!store.setValue(key, value.first, value.second))
            return false;
    }
    // Read back: the entry counts only when it is on disk as written.
    const RegistryStore written(rootName(HKEY_LOCAL_MACHINE));
    return std::all_of(values.cbegin(), values.cend(), [&written, &key](const auto &value) {
        return written.value(key, value.first) == value.second;
    });
}

QString UninstallKeyPath(const QString &softId)
{
    return kUninstallKey + QLatin1Char('\\') + softId;
}

bool DeleteUninstallEntry(const QString &softId)
{
    RegKey key;
    // The key is opened, not created, so removing an entry that was never there adds nothing to
    // the store. The result is false then, and also when the entry's key cannot be deleted.
    if (RegOpenKeyView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        return false;
    if (RegDeleteSubKey(key, softId) != ERROR_SUCCESS)
        return false;
    key.close();
    // The keys above it were made only to hold it.
    RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).pruneEmptyKeys(kUninstallKey);
    return true;
}

QString ReadInstalledVersion(const QString &softId)
{
    // RegReadString creates the key it reads, so asking about a program without an uninstall entry
    // returns an empty version and leaves an empty key for it.
    return RegReadString(HKEY_LOCAL_MACHINE, UninstallKeyPath(softId),
                         QStringLiteral("DisplayVersion"));
}

void RegisterFileAssociation(const QString &ext, const QString &fileType,
                             const QString &description, const QString &exePath,
                             const QString &extraArg)
{
    RegKey key;
    if (RegCreateKeyView(0, HKEY_CLASSES_ROOT, ext, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        return;
    RegWriteSz(key, QString(), fileType);
    // The same key object is reused: it stood for ext, whose default value names fileType, and
    // from here on stands for fileType. The description and the open command below therefore land
    // under fileType.
    if (RegCreateKeyView(0, HKEY_CLASSES_ROOT, fileType, KEY_ALL_ACCESS, key) != ERROR_SUCCESS)
        return;
    RegWriteSz(key, QString(), description);
    // The file to open replaces %1, in quotes of its own. With exePath /opt/a/b and extraArg -x
    // the command is "/opt/a/b" -x "%1"; without extraArg it is "/opt/a/b" "%1", with a single
    // space between.
    const QString command = extraArg.isEmpty() ? quotedPath(exePath) + QStringLiteral(" \"%1\"")
                                               : quotedPath(exePath) + QLatin1Char(' ') + extraArg +
                                                     QStringLiteral(" \"%1\"");
    if (writeOpenCommand(key, command))
        NotifyShellChanged();
}

void RegisterUrlProtocol(const QString &keyName, const QString &description, const QString &exePath)
{
    RegKey key;
    // The view number is ignored, and KEY_WOW64_64KEY is merely kept in the key's access mask.
    // Writing still works because KEY_ALL_ACCESS brings the KEY_SET_VALUE bit.
    if (RegCreateKeyView(2, HKEY_CLASSES_ROOT, keyName, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key) !=
        ERROR_SUCCESS)
        return;
    RegWriteSz(key, QString(), description);
    // By Windows convention it is the presence of a value with this name that marks a key as a URL
    // protocol.
    RegWriteSz(key, QStringLiteral("URL Protocol"), exePath);
    if (writeOpenCommand(key, quotedPath(exePath) + QStringLiteral(" \"%1\"")))
        NotifyShellChanged();
}

bool IsDotNetInstalled(const QString &requiredVer)
{
    // An empty requiredVer shows this message and then fails the conversion below, which stays
    // silent for it, so the user sees one message and the result is false.
    if (requiredVer.isEmpty())
        ShowPlainMessage(QStringLiteral("requiredVer empty"));
    bool ok = false;
    const double required = QLocale().toDouble(requiredVer, &ok);
    if (!ok) {
        // A version that is no number cannot be met: the check fails instead
        // of ending the install half-way.
        if (!requiredVer.isEmpty())
            ShowPlainMessage(
                QStringLiteral("'%1' is not a valid floating point value").arg(requiredVer));
        return false;
    }
    RegKey key;
    if (RegCreateKeyView(0, HKEY_LOCAL_MACHINE,
                         QStringLiteral("\\Software\\Microsoft\\.NETFramework"), KEY_ALL_ACCESS,
                         key) != ERROR_SUCCESS)
        return false;
    const QStringList names = RegSubKeyNames(key);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('v')))
            continue;
        bool numberOk = false;
        // Three characters after the "v" are taken as the version: in a locale with a decimal
        // point "v4.0.30319" gives 4.0, which meets a required 3.5, while "v2.0.50727" gives 2.0
        // and does not.
        double version = QLocale().toDouble(name.mid(1, 3), &numberOk);
        // A name such as "vNext" counts as version 0, so it can only meet a requirement of 0 or
        // less.
        if (!numberOk)
            version = 0;
        if (version >= required)
            return true;
    }
    return false;
}
