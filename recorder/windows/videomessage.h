#pragma once

#include <QWidget>
#include <memory>

namespace Ui
{
class VideoMessage;
}

// The saved-file notice under the main window: the file name (a click shows
// the file in the file browser), a button that opens the video and one that
// asks the owner to close the notice, and below them what the recording lost
// while it went on, if anything. The notice never hides or deletes itself.
class VideoMessage : public QWidget
{
    Q_OBJECT
public:
    explicit VideoMessage(const QString &path, const QString &remark = QString());
    ~VideoMessage() override;

signals:
    void sig_closeVMsg();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btn_open_clicked();
    void on_btn_close_clicked();

private:
    std::unique_ptr<Ui::VideoMessage> ui;
    QString m_filePath;
};
