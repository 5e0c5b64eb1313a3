/*
 * Edits a private copy of the watermark settings. The constructor fills the widgets from that
 * copy, the slots keep the radio buttons in step with the text and picture, and the OK slot writes
 * the widgets back into the copy, which the owner reads through waterMark(). Choosing a picture
 * also works on the disk at once, ahead of OK.
 */
#include "windows/watermark.h"

#include "ui_watermark.h"
#include "windows/cdlgmessage.h"
#include "windows/stylesheet.h"
#include "windows/windowdrag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyleOptionComboBox>

namespace
{

// The position in this table is the colour number kept in the settings, since the combo box index
// is stored as it is: red is 2. Reordering the entries would change the meaning of saved settings.
// The strings are only marked here; tr() translates them when the box is filled.
const char *const kColours[] = {
    QT_TRANSLATE_NOOP("Watermark", "黑色"), QT_TRANSLATE_NOOP("Watermark", "白色"),
    QT_TRANSLATE_NOOP("Watermark", "红色"), QT_TRANSLATE_NOOP("Watermark", "黄色"),
    QT_TRANSLATE_NOOP("Watermark", "绿色")};
// Both corner boxes are filled from this table, and the index is again the stored value: 0 is top
// right, 3 is bottom left.
const char *const kCorners[] = {
    QT_TRANSLATE_NOOP("Watermark", "右上角"), QT_TRANSLATE_NOOP("Watermark", "左上角"),
    QT_TRANSLATE_NOOP("Watermark", "右下角"), QT_TRANSLATE_NOOP("Watermark", "左下角")};

// The form's corner boxes are made for the Chinese names; a translation's
// longer names widen a box within its column.
void widenForItems(QComboBox *box)
{
    // The style sheet's font and padding must be applied before anything is measured.
    box->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(box);
    // Its size in the form, before the layout gives it.
    option.rect = QRect(QPoint(), box->maximumSize());
    // The part of the box left for text once the style has taken its frame and arrow.
    const int field =
        box->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
            .width();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The box grows by just the shortfall, so the frame and arrow keep their share. With a maximum
    // width of 100, a field of 70 and a widest name of 85, the box becomes 115 wide. Names that
    // fit leave the width alone.
    if (widest > field)
        box->setFixedWidth(box->maximumWidth() + widest - field);
}

// The same file under another name (or the same name) counts as the same.
bool isSameFile(const QString &a, const QString &b)
{
    // Canonical paths resolve symbolic links and relative parts. They are empty for a missing
    // file, so without the existence checks two missing files would compare as equal.
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

Watermark::Watermark(const QWaterMark &current, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Watermark>()), water_mark(false)
{
    water_mark = current;
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/Watermark.css")));
    WindowDrag::attach(this);

    // The picture name changes only through the picture button, which also makes the copies.
    ui->edit_pic->setReadOnly(true);
    for (const char *colour : kColours)
        ui->cbox_fontColor->addItem(tr(colour));
    ui->cbox_fontColor->setCurrentIndex(water_mark.textMarkColor());
    for (const char *corner : kCorners)
        ui->cbox_posText->addItem(tr(corner));
    ui->cbox_posText->setCurrentIndex(water_mark.textMarkPos());
    for (const char *corner : kCorners)
        ui->cbox_posPic->addItem(tr(corner));
    ui->cbox_posPic->setCurrentIndex(water_mark.imageMarkPos());
    widenForItems(ui->cbox_posText);
    widenForItems(ui->cbox_posPic);
    ui->edit_pic->setText(water_mark.imageMarkPath());
    ui->edit_fontSize->setText(QString::number(water_mark.textMarkFontSize()));
    ui->edit_text->setText(water_mark.textMark());
    // Connected after the text is filled in, so that loading a stored text doesn't select the text
    // radio button. The stored kind is selected below.
    connect(ui->edit_text, &QLineEdit::textChanged, this, &Watermark::on_textChanged,
            Qt::UniqueConnection);
    switch (water_mark.markType()) {
    case MarkKind::None:
        ui->radio_none->setChecked(true);
        break;
    case MarkKind::Image:
        ui->radio_pic->setChecked(true);
        break;
    case MarkKind::Text:
        ui->radio_text->setChecked(true);
        break;
    }
    show();
}

Watermark::~Watermark() = default;

QString Watermark::choosePictureFile()
{
    return QFileDialog::getOpenFileName(this, tr("选择水印图片(.png格式)"), QStringLiteral("/home"),
                                        QStringLiteral("All Formats (*.png);;PNG (*.png);;"
                                                       "All Files (*.*)"));
}

void Watermark::on_btn_close_clicked()
{
    close();
}

void Watermark::on_btn_cancel_clicked()
{
    close();
}

// Ends with close() just as cancelling does, so the dialog's result code doesn't tell the two
// apart. The difference lies in water_mark, which is changed here and not by the cancel or close
// slots.
void Watermark::on_btn_ok_clicked()
{
    if (ui->radio_none->isChecked())
        water_mark.setMarkType(MarkKind::None);
    else if (ui->radio_text->isChecked())
        water_mark.setMarkType(MarkKind::Text);
    else if (ui->radio_pic->isChecked())
        water_mark.setMarkType(MarkKind::Image);
    water_mark.setTextMark(ui->edit_text->text());
    // toInt() gives 0 for text that isn't a whole number.
    water_mark.setTextMarkFontSize(ui->edit_fontSize->text().toInt(nullptr, 10));
    water_mark.setTextMarkColor(ui->cbox_fontColor->currentIndex());
    water_mark.setTextMarkPos(ui->cbox_posText->currentIndex());
    water_mark.setImageMarkPath(ui->edit_pic->text());
    water_mark.setImageMarkPos(ui->cbox_posPic->currentIndex());
    close();
}

void Watermark::on_btn_pic_clicked()
{
    const QString path = choosePictureFile();
    // A cancelled choice and a vanished file differ only in their error code. Both leave the
    // picture name and the selected kind as they were.
    if (path.isEmpty()) {
        showMessage(tr("图片文件不存在！\n错误代码：80"));
        return;
    }
    if (!QFileInfo::exists(path)) {
        showMessage(tr("图片文件不存在！\n错误代码：81"));
        return;
    }
    const QString error = copyPicture(path);
    if (error.isEmpty()) {
        // Only the name is kept, without its folder.
        ui->edit_pic->setText(QFileInfo(path).fileName());
        ui->radio_pic->setChecked(true);
    } else {
        showMessage(error);
        // A failed copy may already have removed the previous water.png, so the picture mark is
        // switched off.
        ui->radio_none->setChecked(true);
    }
}

void Watermark::on_textChanged(const QString &text)
{
    // Typing selects the text mark and clearing the field selects none, even if the picture mark
    // was selected before.
    if (text.isEmpty())
        ui->radio_none->setChecked(true);
    else
        ui->radio_text->setChecked(true);
}

// ffmpeg reads the picture as "water.png" from its working folder; the copy
// in the program folder serves a recorder started from elsewhere.
QString Watermark::copyPicture(const QString &path) const
{
    const QString programCopy =
        QCoreApplication::applicationDirPath() + QStringLiteral("/water.png");
    const QString workingCopy = QDir::currentPath() + QStringLiteral("/water.png");

    // Picking one of the copies themselves: removing the copy first would
    // destroy the picture, so that copy is left as it is.
    if (programCopy != workingCopy && !isSameFile(path, programCopy)) {
        // QFile::copy() doesn't overwrite, so the old copy has to go first. Failures here are not
        // reported; the result depends on the working folder's copy alone.
        QFile::remove(programCopy);
        QFile::copy(path, programCopy);
    }
    // The picked picture is already the file ffmpeg reads. This also covers the case where both
    // folders are the same, which the block above skips.
    if (isSameFile(path, workingCopy))
        return QString();
    if (QFile::exists(workingCopy) && !QFile::remove(workingCopy))
        return tr("图片文件操作失败！\n错误代码：82\n");
    if (!QFile::copy(path, workingCopy))
        return tr("图片文件打开失败！\n错误代码：83\n");
    return QString();
}

void Watermark::showMessage(const QString &text)
{
    CDlgMessage message(this, 1, text);
    message.exec();
}
