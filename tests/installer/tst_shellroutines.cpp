/*
 * Checks where desktop and start menu shortcuts are placed, what is written into them, and how
 * they are deleted. The path functions are tested by themselves first and then used by the other
 * tests to find what the create functions wrote, so creating, finding and deleting must be given
 * the same target and names. Targets are small scripts made in a temporary folder, because a
 * shortcut to a missing target is refused.
 */
#include "core/shellroutines.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QStandardPaths>

class TestShellRoutines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString makeProgram(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        writeFile(path, "#!/bin/sh\n", true);
        return path;
    }

private slots:
    void shortcutPaths()
    {
        const QString home = QDir::homePath();
        const QString target = QStringLiteral("/opt/Tavrix录屏软件/Mirelcap");
        QCOMPARE(DesktopShortcutPath(target, QStringLiteral("Tavrix录屏软件")),
                 home + QStringLiteral("/Desktop/Tavrix录屏软件.desktop"));
        // With no name given, the target's file name without its extension is used:
        // "/opt/x/unin.exe" becomes "unin.desktop".
        QCOMPARE(DesktopShortcutPath(QStringLiteral("/opt/x/unin.exe"), QString()),
                 home + QStringLiteral("/Desktop/unin.desktop"));
        QCOMPARE(StartMenuShortcutPath(target, QStringLiteral("Tavrix录屏软件"),
                                       QStringLiteral("卸载软件")),
                 home +
                     QStringLiteral("/.local/share/applications/Tavrix录屏软件/卸载软件.desktop"));
    }

    void desktopShortcut()
    {
        // The blank in the folder name is deliberate: Exec is split at blanks unless the path is
        // quoted, while Path takes the rest of its line and stays unquoted.
        const QString target = makeProgram(QStringLiteral("T A/Mirelcap"));
        QVERIFY(CreateDesktopShortcut(target, QStringLiteral("Tavrix录屏软件")));
        const QString path = DesktopShortcutPath(target, QStringLiteral("Tavrix录屏软件"));
        QCOMPARE(fileText(path), QStringLiteral("[Desktop Entry]\nType=Application\n"
                                                "Name=Tavrix录屏软件\nExec=\"%1\"\nPath=%2\n")
                                     .arg(target, QFileInfo(target).absolutePath()));
        QVERIFY(QFileInfo(path).isExecutable());
        QVERIFY(DeleteDesktopShortcut(target, QStringLiteral("Tavrix录屏软件")));
        QVERIFY(!QFile::exists(path));
        // Deleting a shortcut that is already gone counts as success, so an uninstall can be
        // repeated.
        QVERIFY(DeleteDesktopShortcut(target, QStringLiteral("Tavrix录屏软件")));
    }

    void startMenuShortcut()
    {
        const QString target = makeProgram(QStringLiteral("T/unin.exe"));
        QVERIFY(CreateStartMenuShortcut(target, QStringLiteral("Tavrix录屏软件"),
                                        QStringLiteral("卸载软件")));
        const QString path = StartMenuShortcutPath(target, QStringLiteral("Tavrix录屏软件"),
                                                   QStringLiteral("卸载软件"));
        // The entry is named after the shortcut, not after its folder or the target. The line
        // breaks on both sides make sure the whole line matches.
        QVERIFY(fileText(path).contains(QStringLiteral("\nName=卸载软件\n")));
        QVERIFY(DeleteStartMenuShortcut(target, QStringLiteral("Tavrix录屏软件"),
                                        QStringLiteral("卸载软件")));
        QVERIFY(!QFile::exists(path));
        // The folder stays.
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
    }

    void oddNamesAreEscaped()
    {
        // Exec needs '"', '`', '$' and '\' escaped inside its quotes and '%'
        // doubled (and env first, see DesktopEntry); every value needs '\'
        // doubled and no line break.
        const QString target = makeProgram(QStringLiteral("a\\b/x \"$HOME\" `id` 100%"));
        QVERIFY(CreateDesktopShortcut(target, QStringLiteral("two\nlines")));
        const QString text = fileText(DesktopShortcutPath(target, QStringLiteral("two\nlines")));
        // The raw string shows the text as it stands on disk. Exec is escaped twice: a backslash
        // becomes two for the quotes and then four for the value, and "$" becomes "\$" and then
        // "\\$". Path is escaped once, so its backslash only becomes two, and the line break in
        // Name turns into the two characters "\n".
        const QString expected = QStringLiteral(R"([Desktop Entry]
Type=Application
Name=two\nlines
Exec=env "D/a\\\\b/x \\"\\$HOME\\" \\`id\\` 100%%"
Path=D/a\\b
)");
        // "D/" stands for the temporary folder, whose path is not known beforehand. The text is
        // copied first because replace changes the string it is called on.
        QCOMPARE(text, QString(expected).replace(QStringLiteral("D/"), m_dir.path() + "/"));
    }

    void missingTargetWritesNothing()
    {
        const QString target = m_dir.filePath(QStringLiteral("missing/Mirelcap"));
        QVERIFY(!CreateDesktopShortcut(target, QStringLiteral("M")));
        QVERIFY(!CreateStartMenuShortcut(target, QStringLiteral("F"), QStringLiteral("M")));
        // The result alone is not enough: a shortcut left behind after a refusal would point at
        // nothing.
        QVERIFY(!QFile::exists(DesktopShortcutPath(target, QStringLiteral("M"))));
        QVERIFY(!QFile::exists(
            StartMenuShortcutPath(target, QStringLiteral("F"), QStringLiteral("M"))));
    }
};

MIRELCAP_TEST_MAIN(TestShellRoutines)
#include "tst_shellroutines.moc"
