/*
 * Quotes text for sh: it's becomes 'it'\''s', which sh reads back unchanged.
 */
#include "platform/shellscript.h"

QString ShellScript::quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}
