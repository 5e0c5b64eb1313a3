#pragma once

#include <QString>
#include <QStringList>

// The registry as the installer sees it: roots, key paths ("\" between key
// names, compared without regard to case), value names and string values.
// It is kept in a file-backed store (platform/registrystore.h).

enum RegRoot { HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE };

constexpr quint32 KEY_QUERY_VALUE = 0x0001;
constexpr quint32 KEY_SET_VALUE = 0x0002;
constexpr quint32 KEY_CREATE_SUB_KEY = 0x0004;
constexpr quint32 KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr quint32 KEY_WOW64_64KEY = 0x0100;
constexpr quint32 KEY_READ = 0x20019;
constexpr quint32 KEY_WRITE = 0x20006;
constexpr quint32 KEY_ALL_ACCESS = 0xF003F;

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_WRITE_FAULT = 29;

// An open key: root, path and the access it was opened with. Closing is
// forgetting it; every write reaches the store at once.
class RegKey
{
public:
    bool isOpen() const { return m_open; }
    RegRoot root() const { return m_root; }
    QString path() const { return m_path; }
    quint32 access() const { return m_access; }
    void close() { m_open = false; }

private:
    friend long RegCreateKeyView(int, RegRoot, const QString &, quint32, RegKey &);
    friend long RegOpenKeyView(RegRoot, const QString &, quint32, RegKey &);
    void open(RegRoot root, const QString &path, quint32 access);

    bool m_open = false;
    RegRoot m_root = HKEY_LOCAL_MACHINE;
    QString m_path;
    quint32 m_access = 0;
};

// Creates (with its parents) or opens subKey; view 2 asks for the 64-bit view
// (one view here). Returns a Windows error code, ERROR_SUCCESS on success.
long RegCreateKeyView(int view, RegRoot root, const QString &subKey, quint32 access, RegKey &key);
// Opens an existing key without creating it.
long RegOpenKeyView(RegRoot root, const QString &subKey, quint32 access, RegKey &key);
// Reads a string value of an open key; empty when absent. An empty name is
// the key's default value.
QString RegReadSz(const RegKey &key, const QString &name);
// Writes a string value; a non-zero error code is shown by ShowErrorCode.
long RegWriteSz(const RegKey &key, const QString &name, const QString &value);
// RegWriteSz only when value is not empty.
void RegWriteSzIfNotEmpty(const RegKey &key, const QString &name, const QString &value);
// Names of the key's direct sub-keys, in the order they were created.
QStringList RegSubKeyNames(const RegKey &key);
// Deletes the sub-key name of key; a key that has sub-keys of its own is not
// deleted. Returns a Windows error code.
long RegDeleteSubKey(const RegKey &key, const QString &name);

// Opens keyPath under root (created if missing), reads the value ("" when
// absent).
QString RegReadString(RegRoot root, const QString &keyPath, const QString &name);

// The uninstall entry under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\Uninstall\<softId>"; false when
// it is not stored in full (the caller says so and undoes it).
bool WriteUninstallEntry(const QString &softId, const QString &displayName, const QString &exePath,
                         const QString &publisher, const QString &version,
                         const QString &installDir);
bool DeleteUninstallEntry(const QString &softId);
// The uninstall entry's key path under HKEY_LOCAL_MACHINE.
QString UninstallKeyPath(const QString &softId);
QString ReadInstalledVersion(const QString &softId);

// Associates ext with fileType and its open command under HKEY_CLASSES_ROOT;
// the desktop is notified only when the command changed.
void RegisterFileAssociation(const QString &ext, const QString &fileType,
                             const QString &description, const QString &exePath,
                             const QString &extraArg);
// Registers keyName as a URL protocol opened by exePath.
void RegisterUrlProtocol(const QString &keyName, const QString &description,
                         const QString &exePath);
// True when a "v<major>.<minor>..." key under
// HKEY_LOCAL_MACHINE "\Software\Microsoft\.NETFramework" is at least
// requiredVer (decimal text in the locale's notation).
bool IsDotNetInstalled(const QString &requiredVer);
