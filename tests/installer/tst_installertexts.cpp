/*
 * Opens the installer's pages and boxes one after another and has WindowTexts::check() compare
 * their texts with the language the test runs in. The translations are installed once in
 * initTestCase(), before a window is built. windows_data() gives for each row an Opener, which
 * builds the window when called, and the Chinese texts expected in it; windows() hands both to the
 * check. The folder dialog is tested apart, because its captions come from Qt's own translation.
 */
#include "core/qttranslation.h"
#include "forms/tfrmcomminst.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmmsgbox.h"
#include "support/testenvironment.h"
#include "support/windowtexts.h"
#include "uilanguage.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QStackedWidget>
#include <functional>
#include <memory>

using WindowTexts::Opener;
using WindowTexts::Shown;

// The installer's window, each of its pages, and its message boxes in the
// language of the locale the test runs in: in English (EXPECTED_TEXTS unset)
// no Chinese may be left and every text must fit; in Chinese
// (EXPECTED_TEXTS=zh) the texts are the program's own.
class TestInstallerTexts : public QObject
{
    Q_OBJECT

    const bool chinese = qEnvironmentVariable("EXPECTED_TEXTS") == QLatin1String("zh");

    // Gives back a function instead of a window, so a form is built only when its row runs. The
    // name is captured as a bare pointer and must outlive the row, which string literals do.
    static Opener page(const char *name)
    {
        return [name] {
            auto form = std::make_shared<TFrmCommInst>(QStringList{QStringLiteral("Quorrel")});
            // The page is switched directly, without running an install or uninstall to reach it.
            // The name must be that of a page in cnMain.
            auto *pages = form->findChild<QStackedWidget *>(QStringLiteral("cnMain"));
            pages->setCurrentWidget(pages->findChild<QWidget *>(QLatin1String(name)));
            return form;
        };
    }

private slots:
    // As the installer's start does.
    void initTestCase()
    {
        // Both calls must come before the first window, as texts are looked up when a window or
        // message is made. The second covers Qt's own texts, which folderDialog() checks.
        UiLanguage::install(QStringLiteral("quorrel"));
        InstallQtTranslation();
    }

    void windows_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Shown>("shownInChinese");
        // The pairs give a name and the Chinese text expected for it; they matter when
        // EXPECTED_TEXTS is zh.
        QTest::newRow("install page") << page("tbInstall")
                                      << Shown{{"TFrmCommInst", "Tavrix录屏软件"},
                                               {"lblDescription", "-永久免费、无广告的录屏软件"},
                                               {"btnInstall", "一键安装"},
                                               {"lblPath", "安装路径"},
                                               {"btnChangeInstall", "更改目录"}};
        QTest::newRow("installing page")
            << page("tbProcess")
            << Shown{{"lblDesInstalling", "软件正在安装，请耐心等候......"},
                     {"lblMinimize", "最小化安装窗口"}};
        QTest::newRow("installed page") << page("tbFinish")
                                        << Shown{{"lblDesInstallComplete", "恭喜！软件已安装成功"},
                                                 {"btnInstallExit", "立即启动"}};
        QTest::newRow("uninstall page")
            << page("tbUninstall") << Shown{{"btnUninstall", "卸载软件"}};
        QTest::newRow("uninstalling page")
            << page("tbUninProcess")
            << Shown{{"lblDesUninstalling", "软件正在卸载，请耐心等候......"}};
        QTest::newRow("uninstalled page")
            << page("tbUninFinish")
            << Shown{{"lblDesUninstallComplete",
                      "软件已经卸载完成！如果关于软件使用有任何问题欢迎再与我们联系！"},
                     {"btnUninExit", "退出"}};
        QTest::newRow("message box")
            << Opener([] {
                   // Translated inside the lambda, under the context TFrmCommInst, so the lookup
                   // happens when the box is opened.
                   return std::make_shared<TFrmMsgBox>(QCoreApplication::translate(
                       "TFrmCommInst", "当前目录不是本软件的安装目录，未删除任何文件！"));
               })
            << Shown{{"lblCaption", "提示"},
                     {"lblMsg", "当前目录不是本软件的安装目录，未删除任何文件！"},
                     {"btnOK", "确定"}};
        QTest::newRow("confirm box") << Opener([] {
            return std::make_shared<TFrmConfirmbox>(
                QCoreApplication::translate("TFrmCommInst", "您确定要退出安装吗?"));
        }) << Shown{{"lblCaption", "提示"}, {"btnYes", "是"}, {"btnNo", "否"}};
    }

    void windows()
    {
        QFETCH(Opener, open);
        QFETCH(Shown, shownInChinese);
        WindowTexts::check(open, chinese, shownInChinese);
    }

    // The folder dialog "更改目录" opens is Qt's: it speaks the interface's
    // language too.
    void folderDialog()
    {
        QFileDialog dialog(nullptr, QStringLiteral("请选择软件安装目录"));
        // A native dialog would have no Qt buttons to read and would not use Qt's translation.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        QStringList captions;
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
            captions << button->text();
        // The caption counts with or without its shortcut mark, so both "Cancel" and "&Cancel"
        // pass. On failure the captions found are printed.
        QVERIFY2(
            captions.contains(chinese ? QStringLiteral("取消") : QStringLiteral("Cancel")) ||
                captions.contains(chinese ? QStringLiteral("取消(&C)") : QStringLiteral("&Cancel")),
            qPrintable(captions.join('|')));
    }
};

MIRELCAP_TEST_MAIN(TestInstallerTexts)
#include "tst_installertexts.moc"
