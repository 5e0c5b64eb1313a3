#pragma once

#include "engine/qwatermark.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class Watermark;
}

// The watermark settings dialog: text, picture or none. Confirm writes all
// seven watermark settings; cancel writes nothing. An imported picture is
// copied as "water.png" at once, because the capture command reads it by
// that name.
class Watermark : public QDialog
{
    Q_OBJECT
public:
    Watermark(const QWaterMark &current, QWidget *parent);
    ~Watermark() override;

    QWaterMark &waterMark() { return water_mark; }

protected:
    // The picture the user picks; empty when the choice was cancelled.
    virtual QString choosePictureFile();

private slots:
    void on_btn_close_clicked();
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();
    void on_btn_pic_clicked();
    void on_textChanged(const QString &text);

private:
    QString copyPicture(const QString &path) const;
    void showMessage(const QString &text);

    std::unique_ptr<Ui::Watermark> ui;
    QWaterMark water_mark;
};
