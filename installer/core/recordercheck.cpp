#include "core/recordercheck.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

RecorderCheck::RecorderCheck(const QString &recorder, int timeoutMs, QObject *parent)
    : QObject(parent), m_recorder(recorder),
      m_ffmpeg(QFileInfo(recorder).path() + QStringLiteral("/ffmpeg")), m_timeoutMs(timeoutMs)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &RecorderCheck::timedOut);
}

// A run still going is ended with the process object.
RecorderCheck::~RecorderCheck()
{
    if (m_process)
        m_process->disconnect(this);
}

void RecorderCheck::start()
{
    run(m_recorder, {QStringLiteral("--check")});
}

// In the recorder's folder, as its menu entry starts it.
void RecorderCheck::run(const QString &program, const QStringList &arguments)
{
    delete m_process;
    m_process = new QProcess(this);
    m_process->setWorkingDirectory(QFileInfo(m_recorder).path());
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failedToStart();
    });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                ended(exitCode, status == QProcess::CrashExit);
            });
    m_deadline.start(m_timeoutMs);
    m_process->start(program, arguments);
}

namespace
{

QString lastLine(const QByteArray &output)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    }
    return QString();
}

} // namespace

// The program's own answer, on its output; else what the loader or the
// program said on its error output.
QString RecorderCheck::tellingLine() const
{
    const QString answer = lastLine(m_process->readAllStandardOutput());
    return answer.isEmpty() ? lastLine(m_process->readAllStandardError()) : answer;
}

void RecorderCheck::ended(int exitCode, bool crashed)
{
    m_deadline.stop();
    const QString program = QDir::toNativeSeparators(m_process->program());
    const QString line = tellingLine();
    if (crashed) {
        finish(tr("“%1”异常退出").arg(program) + (line.isEmpty() ? QString() : tr("：") + line));
        return;
    }
    if (exitCode != 0) {
        finish(line.isEmpty() ? tr("“%1”无法运行（退出代码 %2）").arg(program).arg(exitCode)
                              : line);
        return;
    }
    if (!m_onFfmpeg) {
        m_onFfmpeg = true;
        run(m_ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
        return;
    }
    finish(QString());
}

void RecorderCheck::failedToStart()
{
    m_deadline.stop();
    const QString program = m_process->program();
    const QFileInfo file(program);
    const QString why = !file.exists()         ? tr("文件不存在")
                        : !file.isExecutable() ? tr("文件不可执行")
                                               : m_process->errorString();
    finish(tr("无法启动“%1”：%2").arg(QDir::toNativeSeparators(program), why));
}

void RecorderCheck::timedOut()
{
    const QString program = QDir::toNativeSeparators(m_process->program());
    m_process->disconnect(this);
    m_process->kill();
    finish(tr("“%1”没有回应").arg(program));
}

void RecorderCheck::finish(const QString &missing)
{
    m_deadline.stop();
    m_process->disconnect(this);
    emit finished(missing);
}
