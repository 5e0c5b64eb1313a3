#include "engine/qwatermark.h"

#include "engine/settings.h"

using namespace SettingsKey;

QWaterMark::QWaterMark(bool load)
{
    if (!load)
        return;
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
