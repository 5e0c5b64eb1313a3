#pragma once

#include "flow/productrun.h"

#include <memory>

class InstallLog;
class PayloadFetch;

// The install: from "一键安装" to "立即启动". The folder is checked and
// asked about before anything is written, the service is asked where the
// product lies (and asked again when the user wants), the product's
// archive is fetched or taken from the program, its files extracted and
// registered, each step logged, and a failed install is undone. Every step
// that waits (the network, child processes, file work) runs beside the
// event loop.
class InstallFlow : public ProductRun
{
    Q_DECLARE_TR_FUNCTIONS(TFrmCommInst)
public:
    InstallFlow(RunPages &pages, TConfigFile &config, TAPI &api, bool unattended, QObject *parent);
    ~InstallFlow() override;

    // Installs into folder (the page's choice).
    void start(const QString &folder);
    // The finish page's "立即启动": the installed recorder, and the page the
    // settings name.
    void startInstalled();

private:
    // Each step of the run calls next when the install goes on; one that
    // stops it has said why and ended the run.
    enum class AfterFailure { Quit, Retry };
    void confirmInstall(const Next &next);
    bool confirmTargetFolder();
    void showInstallProgress(const Next &next);
    // Asks the service where the product and the framework can be fetched;
    // attempt counts the requests the user asked to repeat.
    void fetchDownloadInfo(const Next &next, int attempt = 0);
    void checkEnvironment(const Next &next);
    bool checkFramework(const QString &frameworkUrl);
    void fetchPayload(const Next &next);
    void payloadUnusable();
    void prepareTargetFolder(const Next &next);
    bool makeTargetFolder(InstallLog &log);
    void closeRecorder(const Next &next);
    void extractPayload(const Next &next);
    void registerInstallation(const Next &next);
    void checkInstalledRecorder(const Next &next);
    // Undoes what the run's log holds beyond the earlier install's items,
    // then calls then.
    void rollBack(const std::function<void()> &then);
    void commit(const Next &next);
    // Tells why the install stops: a box and then the end of the program or
    // the failure on the progress page with a way back; unattended, a line
    // on the error output and a failed exit.
    void installFailed(const QString &text, AfterFailure after);
    void lockRefused(const QString &text) override;
    void endRun() override;
    // Where the product can be fetched otherwise; nobody would read it after
    // an unattended run.
    void openProductPage();
    // The files the product writes into the install folder, relative to it.
    QStringList productFileNames() const;
    QString iconPath() const;
    QString uninstallShortcutName() const;

    PayloadFetch *m_payload;
    std::unique_ptr<InstallLog> m_earlierLog;
    std::unique_ptr<InstallLog> m_log;
    QString m_downloadUrl;
    QString m_offeredVersion;
    QString m_frameworkUrl;
};
