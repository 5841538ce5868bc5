// The About box: fonts and colours of its texts, the picture, the OK button; hidden, not
// destroyed, when closed.
#include "About.h"

#include <QKeyEvent>
#include <QLabel>

#include "BitBtn.h"
#include "Panels.h"
#include "TextFit.h"
#include "ui_About.h"

TAboutWin* AboutWin = nullptr;

namespace {

constexpr QSize kClientSize(362, 238);
constexpr QPoint kScreenPosition(352, 214);
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
const QStringList kSansFamilies = {"Liberation Sans", "DejaVu Sans", "Sans Serif"};
const QStringList kBookmanFamilies = {"URW Bookman", "URW Bookman L", "Bookman", "Serif"};

struct TextLook {
    const QStringList& families;
    int pixelHeight;
    bool bold;
    bool italic;
    QColor colour;
};

void Dress(QLabel* label, const TextLook& look)
{
    QFont font;
    font.setFamilies(look.families);
    font.setPixelSize(look.pixelHeight);
    font.setBold(look.bold);
    font.setItalic(look.italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.colour);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    // A text longer than its designed box is set smaller rather than cut off.
    FitFontToBox(label);
}

}  // namespace

TAboutWin::TAboutWin(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutWin>())
{
    Q_INIT_RESOURCE(About);
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    Panel2 = ui->Panel2;
    Image1 = ui->Image1;
    Label1 = ui->Label1;
    Bevel1 = ui->Bevel1;
    Label2 = ui->Label2;
    Label4 = ui->Label4;
    Label3 = ui->Label3;
    Bevel2 = ui->Bevel2;
    StaticText1 = ui->StaticText1;
    BitBtn1 = ui->BitBtn1;

    // A dialog frame: title bar and close button only, fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    move(kScreenPosition);

    Panel1->SetBevels(TBevelCut::Raised, TBevelCut::Lowered);
    Panel2->SetBevels(TBevelCut::Lowered, TBevelCut::Lowered);
    Bevel1->SetCut(TBevelCut::Lowered);
    Bevel2->SetCut(TBevelCut::Lowered);

    const QColor title = palette().color(QPalette::Active, QPalette::Highlight);
    Dress(Label1, {kSansFamilies, 21, false, false, title});
    Dress(Label2, {kSansFamilies, 13, true, false, kNavy});
    Dress(Label4, {kBookmanFamilies, 27, true, false, kNavy});
    Dress(Label3, {kBookmanFamilies, 16, true, true, kMaroon});
    Dress(StaticText1, {kSansFamilies, 13, true, false, kMaroon});

    // Only the OK button takes the focus, so Enter and Space both press it.
    for (QWidget* child : findChildren<QWidget*>())
        if (child != BitBtn1)
            child->setFocusPolicy(Qt::NoFocus);
    BitBtn1->SetKind(TBitBtnKind::OK);
    BitBtn1->setFocus();
}

TAboutWin::~TAboutWin() = default;

void TAboutWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
