#pragma once

#include <QString>

// The programs' texts are written in Chinese; every other language is a
// translation shipped as a resource ":/i18n/<program>_en.qm".
namespace UiLanguage
{

// Whether the texts stay Chinese. The first of these that names "zh" or "en"
// decides: MIRELCAP_LANGUAGE in the environment, setting (the user's choice
// in a program's settings), the system's first user-interface language
// (zh_* is Chinese, anything else English).
bool chinese(const QString &setting = QString());

// Loads the program's English translation into the application unless the
// texts stay Chinese. Call before the first window is built.
void install(const QString &program, const QString &setting = QString());

} // namespace UiLanguage
