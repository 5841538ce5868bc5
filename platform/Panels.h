// Panels and bevels: plain boxes whose edges are drawn as one-pixel raised or sunken bevels.
#pragma once

#include <QWidget>

enum class TBevelCut { None, Raised, Lowered };

// A panel without caption: an outer and an inner bevel, each one pixel wide.
class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    void SetBevels(TBevelCut outer, TBevelCut inner);
    TBevelCut BevelOuter() const { return outer_; }
    TBevelCut BevelInner() const { return inner_; }
    // The room that the bevels take on each side.
    int BorderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelCut outer_ = TBevelCut::Raised;
    TBevelCut inner_ = TBevelCut::None;
};

// A rule or box drawn as a two-pixel sunken (or raised) line around its rectangle; two
// pixels high it is a horizontal rule.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget* parent = nullptr);

    void SetCut(TBevelCut cut)
    {
        cut_ = cut;
        update();
    }
    TBevelCut Cut() const { return cut_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBevelCut cut_ = TBevelCut::Lowered;
};
