#include "windows/dlgconcat.h"

#include "engine/qvideoconfig.h"
#include "ui_dlgconcat.h"
#include "windows/desktopgeometry.h"
#include "windows/stylesheet.h"
#include "windows/windowdrag.h"

DlgConcat::DlgConcat(const QVideoConfig *config, const QString &target, const QStringList &files,
                     QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DlgConcat>()),
      saver(config->outputPath(), target, files)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->setupUi(this);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/DlgConcat.css")));
    WindowDrag::attach(this);
    DesktopGeometry::centreOnMonitorOf(this, parent ? parent->window() : nullptr);
    setFixedSize(250, 100);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    // Beyond 100 the bar keeps its value.
    connect(&saver, &RecordingSaver::progress, ui->progressBar, &QProgressBar::setValue);
    connect(&saver, &RecordingSaver::finished, this, &DlgConcat::onSaved);
    // A join that cannot start must not look like a saved file to the caller.
    if (saver.start() != RecordingSaver::Outcome::Running)
        m_errorText = tr("视频文件合并失败!");
}

DlgConcat::~DlgConcat() = default;

int DlgConcat::exec()
{
    if (saver.outcome() != RecordingSaver::Outcome::Running)
        return Rejected;
    return QDialog::exec();
}

void DlgConcat::onSaved(RecordingSaver::Outcome outcome)
{
    if (outcome == RecordingSaver::Outcome::Failed)
        m_errorText = saver.complaint();
    else if (outcome == RecordingSaver::Outcome::Cancelled)
        m_errorText = tr("视频文件合并已取消!");
    // ffmpeg could not be started: as a join that never began.
    if (outcome == RecordingSaver::Outcome::NotStarted) {
        m_errorText = tr("视频文件合并失败!");
        QDialog::reject();
    } else if (outcome != RecordingSaver::Outcome::Cancelled) {
        accept();
    }
}

void DlgConcat::reject()
{
    // Cancelled while joining: the half-written file must not stay behind
    // under the final name.
    saver.cancel();
    QDialog::reject();
}
