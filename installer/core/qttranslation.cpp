#include "core/qttranslation.h"
#include "uilanguage.h"

#include <QCoreApplication>
#include <QTranslator>

void InstallQtTranslation()
{
    if (!UiLanguage::chinese())
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/i18n/qtbase_zh_CN.qm")))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
