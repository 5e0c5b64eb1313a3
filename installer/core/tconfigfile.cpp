/*
 * Turns the settings text into the fields of TConfigFile in a single pass through the constructor.
 * The text is parsed as JSON, checked to be an object, then copied member by member. Path values
 * pass through pathValue, and ConfigPathForUinstall has its folder placeholders filled in first.
 * Two checks raise InstallerError here: one for the object itself, one for "XPSupported".
 */
#include "core/tconfigfile.h"
#include "core/fileroutines.h"
#include "core/installererror.h"
#include "core/stringroutines.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace
{

// "\" in a path of the settings is a folder separator.
QString pathValue(const QString &value)
{
    QString path = value;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

TConfigFile::TConfigFile(const QString &configFileData)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(configFileData.toUtf8(), &parseError);
    // This also catches valid JSON of another kind: "[1]" parses without an error, so the message
    // then says "not an object".
    if (!document.isObject())
        throw InstallerError(QStringLiteral("config data is not a valid JSON object: %1")
                                 .arg(parseError.error == QJsonParseError::NoError
                                          ? QStringLiteral("not an object")
                                          : parseError.errorString()));
    const QJsonObject json = document.object();
    // A member that is absent or not a JSON string reads as "", so a number such as 2 for
    // "Version" is lost.
    const auto text = [&json](const char *key) { return json.value(key).toString(); };

    SoftId = text("SoftId");
    Title = text("Title");
    Version = text("Version");
    BigTitle = text("BigTitle");
    Description = text("Description");
    MainProg = text("MainProg");
    MainProgPath = pathValue(text("MainProgPath"));
    ShortcutName = text("ShortcutName");
    OpenWebsiteAfterInstall = text("OpenWebsiteAfterInstall");
    OpenWebsiteAfterUninstall = text("OpenWebsiteAfterUninstall");
    ProgramDirName = text("ProgramDirName");
    if (!json.contains(QStringLiteral("XPSupported")))
        throw InstallerError(QStringLiteral("config data lacks \"XPSupported\""));
    // Going through QVariant accepts strings and numbers too: "0", "false" and "" give false, "1"
    // gives true. DotNetCheck below takes a JSON true and nothing else.
    XPSupported = json.value(QStringLiteral("XPSupported")).toVariant().toBool();
    RegDllName = text("RegDllName");
    ProductURL = text("ProductURL");
    AfterInstBat1 = pathValue(text("AfterInstBat1"));
    AfterInstBat2 = pathValue(text("AfterInstBat2"));
    DotNetCheck = json.value(QStringLiteral("DotNetCheck")).toBool(false);
    DotNetVerRequired = text("DotNetVerRequired");
    ConfigPathForUinstall = text("ConfigPathForUinstall");
    if (!ConfigPathForUinstall.isEmpty()) {
        // Placeholders are replaced before pathValue, so separators in the inserted folders are
        // converted as well.
        ConfigPathForUinstall =
            ReplaceText(ConfigPathForUinstall, QStringLiteral("%appdata%"), GetAppDataDir(), false);
        ConfigPathForUinstall = ReplaceText(ConfigPathForUinstall, QStringLiteral("%localappdata%"),
                                            GetLocalAppDataDir(), false);
        ConfigPathForUinstall = pathValue(ConfigPathForUinstall);
    }
    AssociatedExts.clear();
    SplitToList(AssociatedExts, text("AssociatedExts"), QStringLiteral("|"));
    ProtocalRootKeyName = text("ProtocalRootKeyName");
    Protocalname = text("Protocalname");
}
