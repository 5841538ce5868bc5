// The manual random-number dialog and the wait of a run for each number given by hand: the
// dialog's handlers raise the two signals, the wait blocks on the event queue until one is up.
#include "RandomNumbersSelect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "Application.h"
#include "BitBtn.h"
#include "DataFiles.h"
#include "NumberText.h"
#include "TextFile.h"
#include "ui_RandomNumbersSelect.h"

TRndNumbers* RndNumbers = nullptr;
bool NumberAccepted = false;
bool ManualInputClosed = false;

namespace {

constexpr char kNumbersFileName[] = "rndnum.txt";
// The longest entry the list can hand back; a longer line is cut when the file is loaded.
constexpr std::size_t kMaxEntryLength = 4095;
constexpr int kItemHeight = 13;
// Rows told to the list at a time: every line of a file of numbers at once (the largest file
// read, 16 MiB, holds 2 097 152 lines of four decimals), so that the scroll bar is right from
// the start; only a file of mostly empty lines is told in parts, as a list view keeps a few
// bytes of layout for every row it has been told of.
constexpr int kRowsPerFetch = 1 << 21;
constexpr int kLeft = 217;
constexpr int kTop = 110;
constexpr int kClientWidth = 311;
constexpr int kClientHeight = 311;

}  // namespace

void NumbersListModel::SetLines(TextLines lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    shown_ = static_cast<int>(std::min<std::size_t>(lines_.Count(), kRowsPerFetch));
    endResetModel();
}

int NumbersListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown_;
}

QVariant NumbersListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromStdString(lines_.Line(static_cast<std::size_t>(index.row())));
    if (role == Qt::SizeHintRole)
        return QSize(0, kItemHeight);
    return QVariant();
}

bool NumbersListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && static_cast<std::size_t>(shown_) < lines_.Count();
}

void NumbersListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int more =
        static_cast<int>(std::min<std::size_t>(lines_.Count() - shown_, kRowsPerFetch));
    beginInsertRows(QModelIndex(), shown_, shown_ + more - 1);
    shown_ += more;
    endInsertRows();
}

MouseDownListBox::MouseDownListBox(QWidget* parent) : QListView(parent) {}

void MouseDownListBox::Press(QMouseEvent* event)
{
    // Only a left press on a line picks it; the list's own handling is left out, as it would
    // clear the selection below the lines and take it away from the line under Ctrl.
    if (event->button() == Qt::LeftButton) {
        const QModelIndex line = indexAt(event->position().toPoint());
        if (line.isValid())
            selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    }
    event->accept();
    emit MouseDown();
}

void MouseDownListBox::mousePressEvent(QMouseEvent* event) { Press(event); }

void MouseDownListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click comes as a double-click event; it copies again.
    Press(event);
}

void MouseDownListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with a button held does not move the selection.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void MouseDownListBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void MouseDownListBox::keyPressEvent(QKeyEvent* event)
{
    // End goes to the last line of the file, not of the part told so far.
    if (event->key() == Qt::Key_End && model() != nullptr)
        while (model()->canFetchMore(QModelIndex()))
            model()->fetchMore(QModelIndex());
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // A line chosen by key is picked as one chosen by a press, so that OK hands over the
    // line that is highlighted.
    if (currentIndex() != before && currentIndex().isValid()) {
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
        emit KeyChoice();
    }
}

TRndNumbers::TRndNumbers(QWidget* parent)
    : QDialog(parent), ui(new Ui::TRndNumbers), lines_(new NumbersListModel(this))
{
    ui->setupUi(this);
    ui->RndNumList->setModel(lines_);
    RndNumList = ui->RndNumList;
    RndNum = ui->RndNum;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;

    // A fixed dialog frame whose title bar carries the close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    move(kLeft, kTop);
    // An open dialog must not keep the program alive once its main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The kinds bring the captions "OK" and "&Close", their glyphs, and OK as the default
    // button. Neither is a cancel button.
    BitBtn1->SetKind(TBitBtnKind::OK);
    BitBtn2->SetKind(TBitBtnKind::Close);

    connect(RndNumList, &MouseDownListBox::MouseDown, this, &TRndNumbers::RndNumListMouseDown);
    connect(RndNumList, &MouseDownListBox::KeyChoice, this, &TRndNumbers::RndNumListMouseDown);
    connect(BitBtn1, &TBitBtn::clicked, this, &TRndNumbers::BitBtn1Click);
    connect(BitBtn2, &TBitBtn::clicked, this, &TRndNumbers::BitBtn2Click);
}

TRndNumbers::~TRndNumbers() { delete ui; }

void TRndNumbers::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring a window that was already visible.
    if (!event->spontaneous())
        Guard([this] { FormShow(); });
}

void TRndNumbers::closeEvent(QCloseEvent* event)
{
    Guard([this] { FormClose(); });
    event->accept();
}

void TRndNumbers::keyPressEvent(QKeyEvent* event)
{
    // Neither button is a cancel button: Esc does nothing, where a dialog would hide itself.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRndNumbers::FormShow()
{
    // Loaded in full before the list changes: a file that cannot be opened leaves it as it was.
    lines_->SetLines(LoadTextLines(DataFilePath(kNumbersFileName), kMaxEntryLength));
}

void TRndNumbers::FormClose() { ManualInputClosed = true; }

void TRndNumbers::RndNumListMouseDown()
{
    Guard([this] {
        const QModelIndexList selected = RndNumList->selectionModel()->selectedIndexes();
        const int index = selected.isEmpty() ? -1 : selected.first().row();
        RndNum->setText(QString::fromStdString(lines_->Lines().At(index)));
    });
}

void TRndNumbers::BitBtn1Click()
{
    if (RndNum->text().isEmpty())
        RndNum->setText(QStringLiteral("1"));
    NumberAccepted = true;
}

void TRndNumbers::BitBtn2Click()
{
    // The button's kind has closed the dialog already; this asks for the same close only if
    // the dialog is still open, so the closing is not told twice.
    if (isVisible())
        close();
}

namespace {

// The run waits inside the modal showing of the results window, which blocks every other
// window. The dialog is made a transient child of that window, so that the modality lets it
// through; the tie outlives the showing, so a dialog left open by a failed run is usable again
// at the next showing.
void KeepUnblockedBy(QWidget* modalHost)
{
    if (modalHost == nullptr || modalHost == RndNumbers)
        return;
    QWindow* hostWindow = modalHost->window()->windowHandle();
    RndNumbers->winId();  // the dialog's window must exist to take a transient parent
    QWindow* dialogWindow = RndNumbers->windowHandle();
    if (hostWindow != nullptr && dialogWindow != nullptr &&
        dialogWindow->transientParent() != hostWindow)
        dialogWindow->setTransientParent(hostWindow);
}

class ManualSource final : public NumberSource {
public:
    void BeginRun() override
    {
        NumberAccepted = false;
        ManualInputClosed = false;
    }

    GivenNumber Draw(bool showDialog) override
    {
        if (RndNumbers == nullptr)
            return std::nullopt;
        if (showDialog) {
            KeepUnblockedBy(QApplication::activeModalWidget());
            RndNumbers->show();
            RndNumbers->raise();
            RndNumbers->activateWindow();
        }
        // Both signals are looked at before every block, so a press made before the wait began
        // counts at once; in between the thread sleeps until the next event arrives.
        for (;;) {
            if (NumberAccepted) {
                NumberAccepted = false;
                const std::string text = RndNumbers->RndNum->text().toStdString();
                return StrToFloat(text, *Application->DecimalSeparatorRef());
            }
            if (ManualInputClosed)
                return std::nullopt;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
};

}  // namespace

NumberSource& ManualNumberSource()
{
    static ManualSource source;
    return source;
}
