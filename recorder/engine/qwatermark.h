#pragma once

#include <QObject>
#include <QString>

// Watermark options. Every setter writes its key to config.ini at once;
// copies never touch the file.
class QWaterMark : public QObject
{
    Q_OBJECT
public:
    explicit QWaterMark(bool load, QObject *parent = nullptr);
    QWaterMark(const QWaterMark &other);
    QWaterMark &operator=(const QWaterMark &other);

    int markType() const { return mark_type; }
    int textMarkPos() const { return text_mark_pos; }
    int textMarkColor() const { return text_mark_color; }
    int textMarkFontSize() const { return text_mark_font_size; }
    const QString &textMark() const { return text_mark; }
    int imageMarkPos() const { return image_mark_pos; }
    const QString &imageMarkPath() const { return image_mark_path; }

    void setMarkType(int value);
    void setTextMarkPos(int value);
    void setTextMarkColor(int value);
    void setTextMarkFontSize(int value);
    void setTextMark(const QString &value);
    void setImageMarkPos(int value);
    void setImageMarkPath(const QString &value);

private:
    int mark_type = 0;
    int text_mark_pos = 0;
    int text_mark_color = 1;
    int text_mark_font_size = 36;
    QString text_mark;
    int image_mark_pos = 0;
    QString image_mark_path;
};
