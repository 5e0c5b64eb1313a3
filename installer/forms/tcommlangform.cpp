/*
 * Picks font and language resource from UiLanguage, and puts off translation and dragging until a
 * derived constructor calls finishCreate().
 */
#include "forms/tcommlangform.h"
#include "forms/formdragger.h"
#include "forms/ttranslang.h"
#include "uilanguage.h"

namespace
{

// The language whose resource and font the forms take: the one the
// installer's texts are shown in.
int languageIndex()
{
    return UiLanguage::chinese() ? TTransLang::kLangChinese : TTransLang::kLangEnglish;
}

const TLangInfo &language()
{
    return TTransLang::langInfo(languageIndex());
}

} // namespace

TCommLangForm::TCommLangForm(QWidget *owner, bool mouseDownToMoveClient)
    : TCommForm(owner, language().fontName, language().fontSize), m_dragger(new FormDragger(this)),
      m_wantDrag(mouseDownToMoveClient)
{
}

void TCommLangForm::finishCreate()
{
    TranslateManually();
    setMouseDownToMoveClient(m_wantDrag);
}

void TCommLangForm::TranslateManually()
{
    const TTransLang translator(QStringLiteral("1.00"), languageIndex(), false);
    translator.TransFormLang(this);
    // Called during construction, this reaches the override of the class whose constructor is
    // running, not of one derived further.
    DoAfterFormTranslate();
}

void TCommLangForm::setMouseDownToMoveClient(bool on)
{
    // Remembered as well, so a call made before finishCreate() is not undone by it.
    m_wantDrag = on;
    m_dragger->setEnabled(on);
}

bool TCommLangForm::FbMouseDownToMoveClient() const
{
    return m_dragger->isEnabled();
}
