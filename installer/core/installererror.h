#pragma once

#include <QString>
#include <stdexcept>

// The few installer routines that cannot go on raise this with a fixed text
// (for example "Error get getSysAppDataDir"); the caller shows text().
class InstallerError : public std::runtime_error
{
public:
    explicit InstallerError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};
