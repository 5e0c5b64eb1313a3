#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

struct TSoftInfo {
    QString softEnName;
    QString softVer;
    QString BuiltDate;
    int lang = 0;
};

struct TLangInfo {
    QString code;
    QString name;
    QString fontName;
    int fontSize;
};

// Sets a form's texts from a language resource (":/lang/<code>") with the
// sections "[<form name>]" ... "[End]" of lines "<component><code>=<value>".
class TTransLang
{
public:
    static constexpr int kLangEnglish = 0;
    static constexpr int kLangChinese = 8; // the language of the installer's own texts
    static const TLangInfo &langInfo(int index);

    TTransLang(const QString &softVer, int lang, bool tranMsg);
    TTransLang(const TSoftInfo &softInfo, bool tranMsg);

    void TransFormLang(QWidget *form) const;
    // Text of key in the "TranMsg" section; empty when absent or not read.
    QString msg(const QString &key) const { return FMsgList.value(key); }

private:
    QString translatedValue(const QString &raw) const;
    void applyLine(QWidget *form, const QString &line) const;

    QString FSoftVer;
    int FLang;
    QString FLangName;
    QHash<QString, QString> FMsgList;
    QStringList FAllStrList;
};
