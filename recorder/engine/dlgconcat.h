#pragma once

#include "engine/ffmpegprocess.h"
#include "engine/windowdrag.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QVideoConfig;

namespace Ui
{
class DlgConcat;
}

// Joins the segments of a recording into the saved file (pictures copied,
// sound lined up and encoded once), with a progress bar driven by the size
// ffmpeg has written.
class DlgConcat : public QDialog
{
    Q_OBJECT
public:
    // Starts the join at once; run the dialog with exec(), then read errorText().
    DlgConcat(QVideoConfig *config, const QString &targetPath, const QStringList &segments,
              QWidget *parent = nullptr);
    ~DlgConcat() override;

    // Empty when the joined file is good.
    QString errorText() const { return m_errorText; }

    // Returns at once when the join could not even start.
    int exec() override;

    // The bar's value for a piece of ffmpeg's output, or -1 when it tells
    // nothing: the written kibibytes against the segments' total size.
    static int progressPercent(const QString &text, qint64 totalBytes);

protected:
    void reject() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Connected by hand to the runner (not by name).
    void on_ReadyRead(const QString &text);
    void on_FinishFFmpeg();

    bool writeListFile(const QString &text);
    QString listPath() const { return segments.first() + QStringLiteral(".txt"); }

    std::unique_ptr<Ui::DlgConcat> ui;
    WindowDrag dragger;
    FFmpegProcess runner;
    QString targetPath;
    QString outputPath;
    QStringList segments;
    qint64 totalBytes = 0;
    bool joining = false;
    QString m_errorText;
};
