#pragma once

#include <QDialog>

class QAbstractButton;

// Base of the installer's dialogs: centred on the screen, closed by Esc
// (modal result 2, as a cancel), Return presses the default button, fixed
// font.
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
    // The button Return and Enter press.
    // Return presses it, and the keyboard starts on it.
    void setDefaultButton(QAbstractButton *button);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_centred = false;
    QAbstractButton *m_defaultButton = nullptr;
};
