#pragma once

#include "core/installoperation.h"
#include "core/unzip.h"

#include <QStringList>
#include <functional>

// Extracts the product's archive into the install folder, each folder and
// file noted in the log before it is made. Only folders no file of the
// user's stands in are given to it (the install asks first); undone file by
// file, innermost folder first.
class ExtractArchiveOperation : public InstallOperation
{
public:
    ExtractArchiveOperation(const QString &zipPath, const QString &folder, const QString &password,
                            std::function<void(int)> onProgress)
        : m_zipPath(zipPath), m_folder(folder), m_password(password),
          m_onProgress(std::move(onProgress))
    {
    }

    bool perform(InstallLog &log) override;
    void undo() override;
    // Why it failed, for a message that says what to do next.
    UnzipReport::Failure failure() const { return m_report.failure; }

private:
    QString m_zipPath;
    QString m_folder;
    QString m_password;
    std::function<void(int)> m_onProgress;
    UnzipReport m_report;
    QStringList m_begun;
    QStringList m_begunFolders;
};
