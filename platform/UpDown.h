// Spin arrows attached to an edit: they step a position within a range, without wrapping,
// and write it into the edit as plain decimal digits; the Up and Down keys in the edit step
// it too.
#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    // Also makes it the field's range, until SetFieldRange widens that.
    void SetRange(int min, int max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // The numbers the edit itself accepts, at least the arrows' range. A number
    // typed outside the arrows' range but within this one is stepped from, within this one.
    void SetFieldRange(int min, int max);
    int FieldMin() const { return fieldMin_; }
    int FieldMax() const { return fieldMax_; }
    void SetIncrement(int increment) { increment_ = increment; }
    int Increment() const { return increment_; }
    void SetWrap(bool wrap) { wrap_ = wrap; }
    bool Wrap() const { return wrap_; }

    int Position() const { return position_; }
    // Kept within the range; the edit is not written.
    void SetPosition(int position);

    // The edit whose text the arrows step; its Up and Down keys step as well.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return associate_; }

    // One step up (+1) or down (-1). The edit's text is taken as the position when it is a
    // plain decimal number within the field's range; otherwise the step starts from the last
    // position. From within the arrows' range the step stays in it; from a number beyond it,
    // in the field's range.
    void Step(int direction);

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void PositionChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TakePositionFromAssociate();

    QToolButton* up_;
    QToolButton* down_;
    QPointer<QLineEdit> associate_;
    int min_ = 0;
    int max_ = 100;
    int fieldMin_ = 0;
    int fieldMax_ = 100;
    int increment_ = 1;
    int position_ = 0;
    bool wrap_ = false;
};
