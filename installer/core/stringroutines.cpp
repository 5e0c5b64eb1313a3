/*
 * Small text helpers that keep no state and work on their arguments alone.
 */
#include "core/stringroutines.h"

QString ReplaceText(const QString &s, const QString &oldText, const QString &newText,
                    bool caseSensitive)
{
    QString result = s;
    // Qt's replace() with an empty search text would insert newText around every character; here s
    // comes back unchanged.
    if (!oldText.isEmpty())
        result.replace(oldText, newText, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return result;
}

QString LastChar(const QString &s)
{
    return s.right(1);
}

void SplitAtChar(const QString &s, QChar ch, QString &left, QString &right)
{
    const int at = s.indexOf(ch);
    if (at < 0) {
        left = s;
        right.clear();
        return;
    }
    // "a=b=c" split at "=" gives "a" and "b=c". left is assigned before s is read again, so it
    // must not be the same string as s.
    left = s.left(at);
    right = s.mid(at + 1);
}

void SplitToList(QStringList &list, const QString &s, const QString &sep)
{
    if (s.isEmpty())
        return;
    list.clear();
    QString rest = s;
    // "a*;b;" with separator ";" gives "a", "b" and "". An s of just "*" passes the check above
    // and yields one empty piece.
    rest.remove(QLatin1Char('*'));
    list.append(rest.split(sep));
}

bool ContainsText(const QString &sub, const QString &s)
{
    return s.contains(sub);
}
