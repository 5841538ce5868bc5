// The masked edit on Qt's input mask: "9" becomes an optional digit, the other characters
// escaped literals, and the blank character is shown in empty positions; the focus with the
// text selected.
#include "MaskEdit.h"

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const QString& mask)
{
    const QString previous = mask_.isEmpty() ? QString() : Text();
    mask_ = mask;
    QString inputMask;
    for (const QChar c : mask) {
        if (c == u'9') {
            inputMask += u'0';
        } else {
            inputMask += u'\\';
            inputMask += c;
        }
    }
    inputMask += u';';
    inputMask += QChar(kBlankShown);
    setInputMask(mask.isEmpty() ? QString() : inputMask);
    SetText(previous);
}

QString TMaskEdit::Text() const
{
    if (mask_.isEmpty())
        return text();
    const QString shown = displayText();
    QString result(mask_.size(), u' ');
    for (qsizetype i = 0; i < mask_.size(); ++i) {
        if (!IsDigitPosition(i))
            result[i] = mask_.at(i);
        else if (i < shown.size() && shown.at(i).isDigit() && shown.at(i).unicode() < 0x80)
            result[i] = shown.at(i);
    }
    return result;
}

void TMaskEdit::SetText(const QString& text)
{
    if (mask_.isEmpty()) {
        setText(text);
        return;
    }
    QString shown(mask_.size(), QChar(kBlankShown));
    for (qsizetype i = 0; i < mask_.size(); ++i) {
        if (!IsDigitPosition(i))
            shown[i] = mask_.at(i);
        else if (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
            shown[i] = text.at(i);
    }
    setText(shown);
}

void FocusWithTextSelected(QLineEdit* edit)
{
    edit->setFocus();
    if (edit->inputMask().isEmpty()) {
        edit->selectAll();
        return;
    }
    // Selected from the end back to the start, which leaves the caret on the first position.
    const int length = int(edit->displayText().size());
    edit->setSelection(length, -length);
}
