#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class CDlgMessage;
}

// The recorder's one message box. Type 1 has OK only, type 2 OK and Cancel.
// Callers run exec() and read accepted(): only OK sets it.
class CDlgMessage : public QDialog
{
    Q_OBJECT
public:
    CDlgMessage(QWidget *parent, int type, const QString &text);
    ~CDlgMessage() override;

    bool accepted() const { return m_accepted; }

private slots:
    void on_btnTopClose_clicked();
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::CDlgMessage> ui;
    bool m_accepted = false;
};
