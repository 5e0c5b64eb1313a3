#pragma once

#include <QString>
#include <QStringList>

// A stand-in for a desktop program (xdg-open, pavucontrol) placed first on
// PATH: every start appends its arguments, one a line, to a record file.
class FakeProgram
{
public:
    FakeProgram(const QString &folder, const QString &name);
    bool isReady() const { return m_ready; }
    QStringList started() const;
    void clear() const;

private:
    QString m_record;
    bool m_ready = false;
};
