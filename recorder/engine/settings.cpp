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
    return read(group, key, defaultValue).toString();
}

bool boolValue(const char *group, const char *key, bool defaultValue)
{
    return read(group, key, defaultValue).toBool();
}

} // namespace Settings
