#pragma once

#include <QObject>
#include <QString>

// What the watermark is; the numbers are config.ini's "mark_type".
enum class MarkKind { None = 0, Image = 1, Text = 2 };

// Watermark options (the design's name; not one of Qt's classes). Every
// setter writes its key to config.ini at once; copies never touch the file.
class QWaterMark : public QObject
{
    Q_OBJECT
public:
    // Read from config.ini when load is true; the defaults otherwise.
    explicit QWaterMark(bool load, QObject *parent = nullptr);
    QWaterMark(const QWaterMark &other);
    QWaterMark &operator=(const QWaterMark &other);

    MarkKind markType() const { return mark_type; }
    int textMarkPos() const { return text_mark_pos; }
    int textMarkColor() const { return text_mark_color; }
    int textMarkFontSize() const { return text_mark_font_size; }
    const QString &textMark() const { return text_mark; }
    int imageMarkPos() const { return image_mark_pos; }
    const QString &imageMarkPath() const { return image_mark_path; }

    void setMarkType(MarkKind value);
    void setTextMarkPos(int value);
    void setTextMarkColor(int value);
    void setTextMarkFontSize(int value);
    void setTextMark(const QString &value);
    void setImageMarkPos(int value);
    void setImageMarkPath(const QString &value);

private:
    MarkKind mark_type = MarkKind::None;
    int text_mark_pos = 0;
    int text_mark_color = 1;
    int text_mark_font_size = 36;
    QString text_mark;
    int image_mark_pos = 0;
    QString image_mark_path;
};
