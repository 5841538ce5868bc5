// Every modal box of the program, and every question for a file name, goes through one
// replaceable presenter, so that tests can record the texts instead of blocking on a box.
#pragma once

#include <QString>
#include <deque>
#include <vector>

class QMessageBox;
class QWidget;

enum class BoxIcon { None, Stop, Error };

struct ShownBox {
    BoxIcon icon;
    QString caption;
    QString text;
    bool selectable = false;  // the text can be selected and copied
    // A button captioned `copyCaption` that puts `copyText` on the clipboard and leaves the
    // box open; none when the caption is empty.
    QString copyCaption{};
    QString copyText{};
};

// A question for the name of a file to write: the dialog's caption, its filter of names
// ("Рисунки PNG (*.png)") and the name it proposes (a bare name, offered in SaveFolder()).
struct SaveFileQuestion {
    QString caption;
    QString filter;
    QString proposedName;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows a modal box with one OK button and returns when it is closed.
    virtual void Show(const ShownBox& box) = 0;
    // Asks for the name of a file to write (the system's file dialog by default); the empty
    // text when the user cancels.
    virtual QString AskSaveFileName(const SaveFileQuestion& question);
};

// The message box the default presenter shows for a box, not yet shown; the caller owns it.
QMessageBox* BuildMessageBox(const ShownBox& box, QWidget* parent = nullptr);

// The presenter in use (a QMessageBox one by default). Tests install a RecordingPresenter.
Presenter& CurrentPresenter();
void SetPresenter(Presenter* presenter);  // nullptr restores the default

// Records what would have been shown and returns at once; a question for a file name is
// answered with the next of `fileAnswers` (cancelled when none is left).
class RecordingPresenter : public Presenter {
public:
    void Show(const ShownBox& box) override { shown.push_back(box); }
    QString AskSaveFileName(const SaveFileQuestion& question) override;
    std::vector<ShownBox> shown;
    std::vector<SaveFileQuestion> asked;
    std::deque<QString> fileAnswers;
};

// The folder a save dialog starts in: the user's documents folder, or the home folder where
// that does not exist or cannot be written (never the working directory, which may be the
// read-only data folder).
QString SaveFolder();
// Where a save dialog starts for a proposed name: a bare name in SaveFolder(), an absolute
// path as it is.
QString SaveStartPath(const QString& proposedName);
// A field's text as part of a proposed file name: trimmed, every character other than an
// ASCII letter, a digit, a comma or a point made "_".
QString FileNamePart(const QString& text);

// Asks the presenter in use for the name of a file to write; empty when cancelled.
QString AskSaveFileName(const SaveFileQuestion& question);

// A plain message: captioned with the application's title, no icon, one OK button.
void ShowMessage(const QString& text);
// The mathematical library's error report: captioned with the executable's file name,
// error icon, one OK button.
void ShowMathErrorReport(const QString& text);
