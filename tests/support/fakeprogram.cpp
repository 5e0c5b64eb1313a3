/*
 * Writes an executable shell script that appends its arguments to a record file beside itself, and
 * puts its folder first on PATH so a start by bare name finds it. The script and started() meet in
 * that file, named after the script with ".started" added.
 */
#include "support/fakeprogram.h"

#include <QDir>
#include <QFile>

FakeProgram::FakeProgram(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    QFile script(folder + QLatin1Char('/') + name);
    m_record = script.fileName() + QStringLiteral(".started");
    if (!script.open(QIODevice::WriteOnly))
        return;
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.started\"\n");
    script.close();
    m_ready = script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // A second fake in the same folder does not add the folder again.
    if (!path.startsWith(QFile::encodeName(folder) + ':'))
        qputenv("PATH", QFile::encodeName(folder) + ':' + path);
}

QStringList FakeProgram::started() const
{
    QFile record(m_record);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeProgram::clear() const
{
    QFile::remove(m_record);
}
