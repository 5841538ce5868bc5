// The picture button: a push button whose icon holds the glyph and its disabled twin.
#include "BitBtn.h"

#include <QDialog>
#include <QIcon>
#include <QKeyEvent>

#include "Glyphs.h"

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent)
{
    setIconSize(QSize(kGlyphSize, kGlyphSize));
    // Connected first, so the kind's action comes before the window's own click handler, as
    // a modal result is set before the handler runs; the modal loop ends once both are done.
    connect(this, &QPushButton::clicked, this, &TBitBtn::ApplyKind);
}

void TBitBtn::SetGlyph(const QPixmap& glyph)
{
    QIcon icon;
    icon.addPixmap(glyph, QIcon::Normal);
    icon.addPixmap(glyph, QIcon::Active);
    icon.addPixmap(GreyedGlyph(glyph), QIcon::Disabled);
    setIcon(icon);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    switch (kind) {
    case TBitBtnKind::OK:
        setText(QStringLiteral("OK"));
        SetGlyph(OkGlyph());
        setDefault(true);
        break;
    case TBitBtnKind::Close:
        setText(QStringLiteral("&Close"));
        SetGlyph(CloseGlyph());
        break;
    case TBitBtnKind::Custom: break;
    }
}

void TBitBtn::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (isEnabled() && !event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TBitBtn::ApplyKind()
{
    QWidget* form = window();
    if (kind_ == TBitBtnKind::OK) {
        if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isModal())
            dialog->done(QDialog::Accepted);
    } else if (kind_ == TBitBtnKind::Close) {
        form->close();
    }
}
