// The button with a picture: a 16 x 16 glyph before the caption, and its greyed twin while
// the button is disabled. The OK and Close kinds bring their own glyph, caption and action.
#pragma once

#include <QPixmap>
#include <QPushButton>

class QKeyEvent;

enum class TBitBtnKind { Custom, OK, Close };

class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent = nullptr);

    // The picture shown while enabled; the greyed twin is made from it.
    void SetGlyph(const QPixmap& glyph);

    // OK: caption "OK", the tick, the default button; a click ends a modal dialog with
    // QDialog::Accepted (a dialog shown non-modally is not closed by it).
    // Close: caption "&Close", the door; a click closes the window the button is on.
    // The kind's action runs before the handlers the window connects to the click.
    void SetKind(TBitBtnKind kind);
    TBitBtnKind Kind() const { return kind_; }

protected:
    // Return and the keypad's Enter press the focused button, as Space does, also where it is
    // not the default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyKind();

    TBitBtnKind kind_ = TBitBtnKind::Custom;
};
