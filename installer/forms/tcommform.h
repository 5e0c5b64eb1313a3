#pragma once

#include <QDialog>

// Base of the installer's dialogs: centred on the screen, closed by Esc
// (modal result 2, as a cancel), fixed font.
class TCommForm : public QDialog
{
    Q_OBJECT
public:
    // Modal results of the installer's dialogs.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    TCommForm(QWidget *owner, const QString &fontName, int fontSize);

    // Form font fontName at fontSize points.
    void initSettingManual(const QString &fontName, int fontSize);
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_centred = false;
};
