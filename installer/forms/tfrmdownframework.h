#pragma once

#include "forms/tcommlangform.h"

#include <QTimer>

class HttpDownload;

namespace Ui
{
class TFrmDownFramework;
}

// Fetches the framework's installer from frameworkUrl as soon as it runs
// modally, tells the user what comes next, opens the file and closes; a
// failed download closes it silently.
class TFrmDownFramework : public TCommLangForm
{
    Q_OBJECT
public:
    explicit TFrmDownFramework(const QString &frameworkUrl);
    ~TFrmDownFramework() override;

private:
    void tmr1Timer();
    void idhtp1WorkBegin(qint64 workCountMax);
    void idhtp1Work(qint64 workCount);
    void idhtp1Finished(bool saved);
    // Where the framework's installer is saved.
    static QString target();

    Ui::TFrmDownFramework *ui;
    qint64 FMaxProcess = 0;
    QString FFrameworkUrl;
    QTimer tmr1;
    HttpDownload *idhtp1;
};
