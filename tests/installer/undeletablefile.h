#pragma once

#include <QProcess>
#include <QString>

// Makes a file impossible to delete (the immutable flag, so even root cannot)
// until release() or the end of the scope.
class UndeletableFile
{
public:
    explicit UndeletableFile(const QString &path) : m_path(path)
    {
        m_locked = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~UndeletableFile() { release(); }
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;

    // False where the file system or the user cannot set the flag.
    bool isLocked() const { return m_locked; }
    void release()
    {
        if (m_locked)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        m_locked = false;
    }

private:
    QString m_path;
    bool m_locked = false;
};
