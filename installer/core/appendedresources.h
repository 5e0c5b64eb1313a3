#pragma once

#include <QFile>
#include <QString>

// The Qt resources appended to the one-file installer (its payload), read
// in place from the file the launcher was started as.
class AppendedResources
{
public:
    // Registers the resources of programFile; false when it carries none.
    bool registerFrom(const QString &programFile);

private:
    QFile m_file;
};
