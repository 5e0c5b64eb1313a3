/*
 * Holds the options of the image or text watermark, read from config.ini on request and stored
 * again by the setters. The constructor reads each option with its initial value as the fallback;
 * copies are filled member by member from the other object.
 */
#include "engine/qwatermark.h"

#include "engine/settings.h"

using namespace SettingsKey;

QWaterMark::QWaterMark(bool load, QObject *parent) : QObject(parent)
{
    // Without loading, the initial values from the class stay, which suits a copy about to be
    // overwritten.
    if (!load)
        return;
    // The range 0 to 2 matches the values of MarkKind, so a new kind needs a higher limit here.
    mark_type = MarkKind(Settings::intValue(kMark, kMarkType, int(mark_type), 0, 2));
    text_mark_pos = Settings::intValue(kMark, kTextMarkPos, text_mark_pos, 0, 3);
    text_mark_color = Settings::intValue(kMark, kTextMarkColor, text_mark_color, 0, 4);
    // drawtext refuses sizes in the millions, which would stop every recording.
    text_mark_font_size =
        Settings::intValue(kMark, kTextMarkFontSize, text_mark_font_size, 0, 1000);
    text_mark = Settings::stringValue(kMark, kTextMark, text_mark);
    image_mark_pos = Settings::intValue(kMark, kImageMarkPos, image_mark_pos, 0, 3);
    image_mark_path = Settings::stringValue(kMark, kImageMarkPath, image_mark_path);
}

// The QObject base has no copy, so this one starts without a parent and takes the options by
// assignment.
QWaterMark::QWaterMark(const QWaterMark &other) : QObject(nullptr)
{
    *this = other;
}

// Assigns the members directly instead of through the setters, which would store them. A new
// option must be listed here as well.
QWaterMark &QWaterMark::operator=(const QWaterMark &other)
{
    if (this == &other)
        return *this;
    mark_type = other.mark_type;
    text_mark_pos = other.text_mark_pos;
    text_mark_color = other.text_mark_color;
    text_mark_font_size = other.text_mark_font_size;
    text_mark = other.text_mark;
    image_mark_pos = other.image_mark_pos;
    image_mark_path = other.image_mark_path;
    return *this;
}

void QWaterMark::setMarkType(MarkKind value)
{
    Settings::store(kMark, kMarkType, mark_type, value);
}

void QWaterMark::setTextMarkPos(int value)
{
    Settings::store(kMark, kTextMarkPos, text_mark_pos, value);
}

void QWaterMark::setTextMarkColor(int value)
{
    Settings::store(kMark, kTextMarkColor, text_mark_color, value);
}

void QWaterMark::setTextMarkFontSize(int value)
{
    Settings::store(kMark, kTextMarkFontSize, text_mark_font_size, value);
}

void QWaterMark::setTextMark(const QString &value)
{
    Settings::store(kMark, kTextMark, text_mark, value);
}

void QWaterMark::setImageMarkPos(int value)
{
    Settings::store(kMark, kImageMarkPos, image_mark_pos, value);
}

void QWaterMark::setImageMarkPath(const QString &value)
{
    Settings::store(kMark, kImageMarkPath, image_mark_path, value);
}
