// The masked edit: fixed literals and digit positions that may stay empty; its text always
// has one character per position, a blank for an empty digit.
#pragma once

#include <QLineEdit>
#include <QString>

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // An empty position is shown by this character while the field is edited.
    static constexpr char16_t kBlankShown = u'_';

    explicit TMaskEdit(QWidget* parent = nullptr);

    // "9" is a digit position that may be left empty; every other character is a literal that
    // cannot be changed. The digits typed so far stay where they are when the literals change.
    void SetEditMask(const QString& mask);
    QString EditMask() const { return mask_; }

    // One character per position: the digit, a blank for an empty digit position, the literal.
    QString Text() const;
    // Takes the digits of the text at the digit positions; anything else leaves them empty.
    void SetText(const QString& text);

    // The single border of the field, or none.
    void SetBorder(bool single) { setFrame(single); }
    bool HasBorder() const { return hasFrame(); }

private:
    bool IsDigitPosition(qsizetype index) const { return mask_.at(index) == u'9'; }

    QString mask_;
};

// Gives an edit the focus as the program's own moves of the focus do: the whole text selected,
// so that typing replaces it; in a masked edit the caret stands on the first position.
void FocusWithTextSelected(QLineEdit* edit);
