#pragma once

#include <QString>
#include <QVariant>
#include <type_traits>

// Group and key names of config.ini, shared by every module that touches it.
namespace SettingsKey
{
constexpr char kStart[] = "start";
constexpr char kFirst[] = "first";

constexpr char kVideo[] = "video";
constexpr char kAudioType[] = "audio_type";
constexpr char kVideoQuality[] = "video_quality";
constexpr char kVideoFormat[] = "video_format";
constexpr char kOutputPath[] = "output_path";

constexpr char kMark[] = "mark";
constexpr char kMarkType[] = "mark_type";
constexpr char kTextMarkPos[] = "text_mark_pos";
constexpr char kTextMarkColor[] = "text_mark_color";
constexpr char kTextMarkFontSize[] = "text_mark_font_size";
constexpr char kTextMark[] = "text_mark";
constexpr char kImageMarkPos[] = "image_mark_pos";
constexpr char kImageMarkPath[] = "image_mark_path";

// The Wayland desktop's grant to share its screen, kept so it is asked once.
constexpr char kScreenCast[] = "screencast";
constexpr char kRestoreToken[] = "restore_token";

constexpr char kHotkey[] = "hotkey";
constexpr char kDesktopShortcutsOffered[] = "desktop_shortcuts_offered";

// "[general] language=zh|en" overrides the language the system's locale
// gives. QSettings reads the section [general] as keys outside any group.
constexpr char kGeneral[] = "";
constexpr char kLanguage[] = "language";
} // namespace SettingsKey

// The one process-wide settings object. Reads never fail: a missing file or
// key yields the default given by the caller.
namespace Settings
{

void open(const QString &path);
void close();

void setValue(const char *group, const char *key, const QVariant &value);
int intValue(const char *group, const char *key, int defaultValue);
// The default also stands in for a value that is no number or lies outside
// [minimum, maximum]: a hand-edited or damaged file must not reach the options.
int intValue(const char *group, const char *key, int defaultValue, int minimum, int maximum);
QString stringValue(const char *group, const char *key, const QString &defaultValue);
bool boolValue(const char *group, const char *key, bool defaultValue);

// An option's setter: keeps the value in its field and writes it at once
// (an enum as its number).
template <typename T> void store(const char *group, const char *key, T &field, const T &value)
{
    field = value;
    if constexpr (std::is_enum_v<T>)
        setValue(group, key, int(value));
    else
        setValue(group, key, QVariant::fromValue(value));
}

} // namespace Settings
