#include "engine/settings.h"

#include <QSettings>
#include <memory>

namespace
{

std::unique_ptr<QSettings> g_settings;

QString combinedKey(const char *group, const char *key)
{
    return QString::fromLatin1(group) + QLatin1Char('/') + QString::fromLatin1(key);
}

QVariant read(const char *group, const char *key, const QVariant &defaultValue)
{
    return g_settings ? g_settings->value(combinedKey(group, key), defaultValue) : defaultValue;
}

// Without a codec Qt writes every character past ASCII escaped, and reads
// the file's bytes as Latin-1. So bytes past ASCII came from an editor, which
// writes UTF-8: such a value is read as UTF-8 when it is that.
QString typedByHand(const QString &value)
{
    bool pastAscii = false;
    for (const QChar c : value) {
        if (c.unicode() > 0xFF)
            return value;
        pastAscii = pastAscii || c.unicode() >= 0x80;
    }
    if (!pastAscii)
        return value;
    const QByteArray bytes = value.toLatin1();
    const QString decoded = QString::fromUtf8(bytes);
    return decoded.toUtf8() == bytes ? decoded : value;
}

} // namespace

namespace Settings
{

void open(const QString &path)
{
    g_settings = std::make_unique<QSettings>(path, QSettings::IniFormat, nullptr);
}

void close()
{
    g_settings.reset();
}

void setValue(const char *group, const char *key, const QVariant &value)
{
    if (g_settings)
        g_settings->setValue(combinedKey(group, key), value);
}

int intValue(const char *group, const char *key, int defaultValue)
{
    return read(group, key, defaultValue).toInt();
}

int intValue(const char *group, const char *key, int defaultValue, int minimum, int maximum)
{
    bool ok = false;
    const int value = read(group, key, defaultValue).toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : defaultValue;
}

QString stringValue(const char *group, const char *key, const QString &defaultValue)
{
    return typedByHand(read(group, key, defaultValue).toString());
}

bool boolValue(const char *group, const char *key, bool defaultValue)
{
    return read(group, key, defaultValue).toBool();
}

} // namespace Settings
