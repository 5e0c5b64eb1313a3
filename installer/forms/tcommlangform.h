#pragma once

#include "forms/tcommform.h"

class FormDragger;

// A TCommForm in the installer's language font whose texts can come from a
// language resource, and which can be dragged by its labels, pictures and
// panels.
class TCommLangForm : public TCommForm
{
    Q_OBJECT
public:
    TCommLangForm(QWidget *owner, bool mouseDownToMoveClient);

    // Translates the form's texts with the installer's language (version
    // "1.00"), then DoAfterFormTranslate.
    void TranslateManually();
    void setMouseDownToMoveClient(bool on);
    bool FbMouseDownToMoveClient() const;

protected:
    // Derived forms call this at the end of their constructor, after their
    // layout exists: translation and the drag hooks need the children.
    void finishCreate();
    virtual void DoAfterFormTranslate() {}

private:
    FormDragger *m_dragger;
    bool m_wantDrag;
};
