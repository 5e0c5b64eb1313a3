#include "core/selfdelete.h"
#include "core/fileroutines.h"
#include "platform/completesave.h"
#include "platform/programstarter.h"
#include "platform/shellscript.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

QString DeleteFileByBatch(const QString &path, const QStringList &emptyFoldersAfter,
                          const QString &treeAfter, const QStringList &filesAfter)
{
    const QFileInfo target(path);
    if (!target.exists() && !target.isSymLink())
        return QString();
    const QString script = GetTempDir() +
                           QString::number(QRandomGenerator::global()->bounded(5000)) +
                           QStringLiteral(".sh");
    // Every path is one single-quoted word, so no file name can add a command.
    const QString quotedPath = ShellScript::quoted(target.absoluteFilePath());
    QString afterwards;
    for (const QString &file : filesAfter)
        afterwards += QStringLiteral("rm -f -- %1\n").arg(ShellScript::quoted(file));
    if (!treeAfter.isEmpty())
        afterwards += QStringLiteral("rm -rf -- %1\n").arg(ShellScript::quoted(treeAfter));
    for (const QString &folder : emptyFoldersAfter)
        afterwards += QStringLiteral("rmdir -- %1 2>/dev/null\n").arg(ShellScript::quoted(folder));
    const QString text = QStringLiteral("while :; do\n"
                                        "    sleep 1\n"
                                        "    rm -f -- %1\n"
                                        "    [ -e %1 ] || [ -L %1 ] || break\n"
                                        "done\n"
                                        "%3"
                                        "rm -f -- %2\n")
                             .arg(quotedPath, ShellScript::quoted(script), afterwards);
    QSaveFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QFile::encodeName(text));
    if (!CompleteSave(file))
        return QString();
    // Run by sh, so a temporary folder mounted without exec rights works too.
    if (ProgramStarter::startDetached(QStringLiteral("/bin/sh"), {script}, QString(),
                                      ProgramStarter::User::Own) == 0) {
        QFile::remove(script);
        return QString();
    }
    return script;
}

QString DeleteSelf(const QStringList &emptyFoldersAfter, const QStringList &filesAfter)
{
    const QString self = GetExePath();
    if (self == QCoreApplication::applicationFilePath())
        return DeleteFileByBatch(self, emptyFoldersAfter, QString(), filesAfter);
    // Started by the one-file launcher: the folder it unpacked the program
    // into goes too, and the cache folder above it once nothing else is there.
    const QString unpacked = QCoreApplication::applicationDirPath();
    return DeleteFileByBatch(self, QStringList{QFileInfo(unpacked).path()} + emptyFoldersAfter,
                             unpacked, filesAfter);
}
