#pragma once

#include <QString>
#include <QStringList>

// The installer's settings, read once from the embedded JSON text. Every
// field is public and read directly; the caller assigns FromSource after
// construction and the install flow replaces Version.
class TConfigFile
{
public:
    // Raises InstallerError when configFileData is not a JSON object, when
    // "XPSupported" is missing, or with "Error get getSysAppDataDir" when
    // ConfigPathForUinstall names an application-data folder that cannot be
    // found.
    explicit TConfigFile(const QString &configFileData);

    QString Title;
    QString SoftId;
    QString Version;
    QString FromSource;
    QString BigTitle;
    QString Description;
    QString ProgramDirName;
    // Path fields use "/" between folders ("\" in the JSON is a separator).
    QString MainProgPath;
    QString MainProg;
    QString ShortcutName;
    QString OpenWebsiteAfterInstall;
    QString OpenWebsiteAfterUninstall;
    bool XPSupported = false;
    QString ConfigPathForUinstall;
    QString AfterInstBat1;
    QString AfterInstBat2;
    bool DotNetCheck = false;
    QString DotNetVerRequired;
    QString ProductURL;
    QString RegDllName;
    QString ProtocalRootKeyName;
    QString Protocalname;
    QStringList AssociatedExts;
};
