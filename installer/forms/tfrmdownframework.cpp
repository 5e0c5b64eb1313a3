/*
 * Downloads an installer into the temp folder behind a progress bar and then opens it. The
 * constructor only starts a timer; its tick begins the transfer, whose signals record the total
 * size, move the bar and at the end close the form.
 */
#include "forms/tfrmdownframework.h"

#include "core/fileroutines.h"
#include "core/shellroutines.h"
#include "forms/httpdownload.h"
#include "forms/tfrmmsgbox.h"
#include "ui_tfrmdownframework.h"

TFrmDownFramework::TFrmDownFramework(const QString &frameworkUrl)
    : TCommLangForm(nullptr, true), ui(new Ui::TFrmDownFramework), FFrameworkUrl(frameworkUrl),
      idhtp1(new HttpDownload(this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    connect(idhtp1, &HttpDownload::workBegin, this, &TFrmDownFramework::idhtp1WorkBegin);
    connect(idhtp1, &HttpDownload::work, this, &TFrmDownFramework::idhtp1Work);
    connect(idhtp1, &HttpDownload::finished, this, &TFrmDownFramework::idhtp1Finished);
    // The tick needs a running event loop, so the transfer starts only after the constructor has
    // connected the signals and set the bar.
    tmr1.setInterval(1);
    connect(&tmr1, &QTimer::timeout, this, &TFrmDownFramework::tmr1Timer);
    tmr1.start();
    finishCreate();
    ui->pbProgress->setValue(20);
}

TFrmDownFramework::~TFrmDownFramework()
{
    delete ui;
}

void TFrmDownFramework::tmr1Timer()
{
    // A QTimer repeats by default; stopping it here keeps the download from being started again.
    tmr1.stop();
    idhtp1->DownloadToFile(FFrameworkUrl, target());
}

void TFrmDownFramework::idhtp1Finished(bool saved)
{
    if (saved) {
        ShowMsgBox(tr("即将开始安装Windows.NetFramework组件（该过程大约耗时2分钟），"
                      "请您在新弹出的窗口中点击“安装”继续安装。"));
        ShellOpenFile(target());
    }
    close();
}

QString TFrmDownFramework::target()
{
    return GetTempDir() + QStringLiteral("DotNetFramework.exe");
}

void TFrmDownFramework::idhtp1WorkBegin(qint64 workCountMax)
{
    FMaxProcess = workCountMax;
}

void TFrmDownFramework::idhtp1Work(qint64 workCount)
{
    // Without a length from the server the bar stays where the download began.
    if (FMaxProcess <= 0)
        return;
    // The download fills the bar from 20 to 100: 25 of 50 bytes give 25 * 80 / 50 + 20 = 60.
    // Multiplying first matters, since 25 / 50 is 0 in integers.
    const int value = static_cast<int>(workCount * 80 / FMaxProcess) + 20;
    ui->pbProgress->setValue(value);
}
