// The modal boxes of the program: one presenter shows them all, a message box by default,
// a recorder in tests.
#include "Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>

#include "Application.h"

namespace {

// Turns descriptions of boxes and file questions into Qt dialogs. The free functions at the end
// complete a request and pass it to CurrentPresenter(), which looks up the presenter at each call,
// so a replacement takes effect from the next request. The default one builds a QMessageBox and
// blocks in its event loop until it is closed. File questions go to the base class's file dialog,
// which opens at the path SaveStartPath gives.
class MessageBoxPresenter : public Presenter {
public:
    void Show(const ShownBox& box) override
    {
        // The box has no parent to delete it, so this pointer frees it once exec() returns.
        std::unique_ptr<QMessageBox> message(BuildMessageBox(box));
        message->exec();
    }
};

MessageBoxPresenter& DefaultPresenter()
{
    // Made at the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static MessageBoxPresenter presenter;
    return presenter;
}

// Not owned: whoever installs a presenter keeps it alive until another, or nullptr, replaces it.
Presenter* installed = nullptr;

}  // namespace

QMessageBox* BuildMessageBox(const ShownBox& box, QWidget* parent)
{
    auto* message =
        new QMessageBox(box.icon == BoxIcon::None ? QMessageBox::NoIcon : QMessageBox::Critical,
                        box.caption, box.text, QMessageBox::Ok, parent);
    // A box must never count as the last window whose closing ends the program.
    message->setAttribute(Qt::WA_QuitOnClose, false);
    message->setWindowModality(Qt::ApplicationModal);
    // Left to itself Qt guesses the format, and a message that looks like HTML would lose its
    // tags.
    message->setTextFormat(Qt::PlainText);
    if (box.selectable)
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!box.copyCaption.isEmpty()) {
        QPushButton* copy = message->addButton(box.copyCaption, QMessageBox::ActionRole);
        // Any button of a message box closes it, through its button box; this one only copies.
        if (auto* buttons = message->findChild<QDialogButtonBox*>())
            QObject::disconnect(copy, &QAbstractButton::clicked, buttons, nullptr);
        // The text is captured by value because `box` may be gone by the time of a click.
        QObject::connect(copy, &QAbstractButton::clicked, message,
                         [text = box.copyText] { QGuiApplication::clipboard()->setText(text); });
        // OK stays the button that Enter presses.
        message->setDefaultButton(QMessageBox::Ok);
    }
    return message;
}

Presenter& CurrentPresenter() { return installed ? *installed : DefaultPresenter(); }

void SetPresenter(Presenter* presenter) { installed = presenter; }

QString Presenter::AskSaveFileName(const SaveFileQuestion& question)
{
    // The dialog is the window system's own; it asks before replacing a file.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), question.caption,
                                        SaveStartPath(question.proposedName), question.filter);
}

QString SaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QFileInfo folder(documents);
    if (!documents.isEmpty() && folder.isDir() && folder.isWritable())
        return folder.absoluteFilePath();
    return QDir::homePath();
}

QString SaveStartPath(const QString& proposedName)
{
    if (QFileInfo(proposedName).isAbsolute())
        return proposedName;
    return QDir(SaveFolder()).filePath(proposedName);
}

QString FileNamePart(const QString& text)
{
    QString part;
    // The ranges are spelled out because QChar::isLetter() would also let Cyrillic through. " 1,5
    // мм " becomes "1,5___": the outer spaces go, the inner one and both letters turn into "_". A
    // blank field gives an empty part.
    for (const QChar c : text.trimmed()) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
                           (c >= u'A' && c <= u'Z') || c == u',' || c == u'.';
        part += plain ? c : QChar(u'_');
    }
    return part;
}

QString RecordingPresenter::AskSaveFileName(const SaveFileQuestion& question)
{
    asked.push_back(question);
    // The question is recorded even when no answer is left for it.
    if (fileAnswers.empty())
        return QString();
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString AskSaveFileName(const SaveFileQuestion& question)
{
    return CurrentPresenter().AskSaveFileName(question);
}

void ShowMessage(const QString& text)
{
    // Before the application object exists, or after it has gone, the caption is empty.
    CurrentPresenter().Show(
        ShownBox{BoxIcon::None, Application ? Application->Title() : QString(), text});
}

void ShowMathErrorReport(const QString& text)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    CurrentPresenter().Show(ShownBox{BoxIcon::Error, program, text});
}
