// The spin arrows: two auto-repeating arrow buttons that never take the focus.
#include "UpDown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace {

// A screen reader tells the arrows by these names, as they carry no caption.
QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAccessibleName(name);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Plain decimal digits, with a minus sign allowed in front.
bool ParsePlainInteger(const QString& text, int& value)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The minus counts only as the first of several characters, so "-" alone fails. Blanks and
        // a plus, which toInt would take, are refused here.
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-' && text.size() > 1))
            return false;
    }
    bool ok = false;
    // Digits beyond the range of int, such as 99999999999, fail here.
    value = text.toInt(&ok);
    return ok;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent),
      up_(MakeArrow(this, Qt::UpArrow, QStringLiteral("Больше"))),
      down_(MakeArrow(this, Qt::DownArrow, QStringLiteral("Меньше")))
{
    setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    fieldMin_ = min_;
    fieldMax_ = max_;
    SetPosition(position_);
}

void TUpDown::SetFieldRange(int min, int max)
{
    // Never narrower than the arrows' range: with arrows 1 to 100, a field of 10 to 50 stays 1 to
    // 100.
    fieldMin_ = std::min(min, min_);
    fieldMax_ = std::max(max, max_);
}

void TUpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

void TUpDown::SetAssociate(QLineEdit* edit)
{
    if (associate_)
        associate_->removeEventFilter(this);
    associate_ = edit;
    if (associate_)
        associate_->installEventFilter(this);
}

void TUpDown::TakePositionFromAssociate()
{
    int value = 0;
    // Assigned past SetPosition, whose clamp would pull a number typed beyond the arrows' range
    // back into it. Text that does not parse or lies outside the field's range leaves the last
    // position.
    if (associate_ && ParsePlainInteger(associate_->text(), value) && value >= fieldMin_ &&
        value <= fieldMax_)
        position_ = value;
}

void TUpDown::Step(int direction)
{
    TakePositionFromAssociate();
    // A number typed beyond the arrows' range steps within the field's.
    const bool withinArrows = position_ >= min_ && position_ <= max_;
    const int low = withinArrows ? min_ : fieldMin_;
    const int high = withinArrows ? max_ : fieldMax_;
    // Widened, since a position near the end of int plus the increment could overflow it.
    long long next =
        static_cast<long long>(position_) + static_cast<long long>(direction) * increment_;
    // Wrapping lands on the opposite end and drops the excess: in 1 to 100 with increment 10, 95
    // goes to 105 and then to 1, or to 100 without wrap.
    if (next > high)
        next = wrap_ ? low : high;
    else if (next < low)
        next = wrap_ ? high : low;
    const bool changed = next != position_;
    position_ = static_cast<int>(next);
    // Written even when the position stays, so text that could not be taken is replaced by the
    // position; only a real change is signalled.
    if (associate_)
        associate_->setText(QString::number(position_));
    if (changed)
        emit PositionChanged(position_);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the edit is being destroyed it is no longer a QLineEdit.
    if (event->type() == QEvent::KeyPress && watched == associate_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            if (isEnabled())
                Step(key->key() == Qt::Key_Up ? +1 : -1);
            // A disabled control swallows the keys too, without a step.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At an odd height the lower arrow gets the spare pixel: 15 gives 7 and 8.
    const int upHeight = height() / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    down_->setGeometry(0, upHeight, width(), height() - upHeight);
}
