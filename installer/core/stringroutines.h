#pragma once

#include <QString>
#include <QStringList>

// Replaces every occurrence of oldText; without regard to case when
// caseSensitive is false.
QString ReplaceText(const QString &s, const QString &oldText, const QString &newText,
                    bool caseSensitive);

// Last character of s as a string ("" for an empty s).
QString LastChar(const QString &s);

// Splits at the first ch; without ch, left is s and right is empty.
void SplitAtChar(const QString &s, QChar ch, QString &left, QString &right);

// Does nothing for an empty s; else clears list, removes every "*" from s and
// appends each piece before a sep and finally the remainder (even when empty).
void SplitToList(QStringList &list, const QString &s, const QString &sep);

// True when sub occurs anywhere in s (case-sensitive).
bool ContainsText(const QString &sub, const QString &s);
