/*
 * Decides whether the texts stay Chinese and, when they do not, puts the English translation into
 * the application. chineseByName answers yes, no or undecided for one name; chinese asks it about
 * the environment, then the setting, and falls back to the system's languages.
 */
#include "uilanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <optional>

namespace
{

std::optional<bool> chineseByName(const QString &name)
{
    const QString code = name.trimmed().toLower();
    if (code == QLatin1String("zh"))
        return true;
    if (code == QLatin1String("en"))
        return false;
    // An empty or unknown name decides nothing, so chinese goes on to its next source.
    return std::nullopt;
}

} // namespace

namespace UiLanguage
{

bool chinese(const QString &setting)
{
    if (const auto chosen = chineseByName(qEnvironmentVariable("MIRELCAP_LANGUAGE")))
        return *chosen;
    if (const auto chosen = chineseByName(setting))
        return *chosen;
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("zh"));
}

void install(const QString &program, const QString &setting)
{
    if (chinese(setting))
        return;
    // The application owns the translator, since installTranslator keeps only a pointer and the
    // object must outlive this call.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/i18n/%1_en.qm").arg(program)))
        QCoreApplication::installTranslator(translator);
}

} // namespace UiLanguage
