// The modal boxes of the program: one presenter shows them all, a message box by default,
// a recorder in tests.
#include "Dialogs.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

#include "Application.h"

namespace {

class MessageBoxPresenter : public Presenter {
public:
    void Show(const ShownBox& box) override
    {
        std::unique_ptr<QMessageBox> message(BuildMessageBox(box));
        message->exec();
    }
};

MessageBoxPresenter& DefaultPresenter()
{
    static MessageBoxPresenter presenter;
    return presenter;
}

Presenter* installed = nullptr;

}  // namespace

QMessageBox* BuildMessageBox(const ShownBox& box, QWidget* parent)
{
    auto* message = new QMessageBox(
        box.icon == BoxIcon::None ? QMessageBox::NoIcon : QMessageBox::Critical, box.caption,
        box.text, QMessageBox::Ok, parent);
    // A box must never count as the last window whose closing ends the program.
    message->setAttribute(Qt::WA_QuitOnClose, false);
    message->setWindowModality(Qt::ApplicationModal);
    message->setTextFormat(Qt::PlainText);
    if (box.selectable)
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return message;
}

QString Presenter::AskSaveFileName(const AskedFile& asked)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), asked.caption,
                                        asked.suggested, asked.filter);
}

QString AskSaveFileName(const AskedFile& asked)
{
    return CurrentPresenter().AskSaveFileName(asked);
}

Presenter& CurrentPresenter()
{
    return installed ? *installed : DefaultPresenter();
}

void SetPresenter(Presenter* presenter)
{
    installed = presenter;
}

void ShowMessage(const QString& text)
{
    CurrentPresenter().Show(
        ShownBox{BoxIcon::None, Application ? Application->Title() : QString(), text});
}

void ShowMathErrorReport(const QString& text)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    CurrentPresenter().Show(ShownBox{BoxIcon::Error, program, text});
}
