// Every modal box of the program, and the file dialog, goes through one replaceable presenter,
// so that tests can record the texts instead of blocking on a box.
#pragma once

#include <QString>
#include <vector>

class QMessageBox;
class QWidget;

enum class BoxIcon { None, Stop, Error };

struct ShownBox {
    BoxIcon icon;
    QString caption;
    QString text;
    bool selectable = false;  // the text can be selected and copied
};

// A file dialog asking where to save: its caption, the name it suggests, the filter of names.
struct AskedFile {
    QString caption;
    QString suggested;
    QString filter;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows a modal box with one OK button and returns when it is closed.
    virtual void Show(const ShownBox& box) = 0;
    // Asks for the name of a file to save to; the empty text when the user cancels.
    virtual QString AskSaveFileName(const AskedFile& asked);
};

// The message box the default presenter shows for a box, not yet shown; the caller owns it.
QMessageBox* BuildMessageBox(const ShownBox& box, QWidget* parent = nullptr);

// The presenter in use (a QMessageBox one by default). Tests install a RecordingPresenter.
Presenter& CurrentPresenter();
void SetPresenter(Presenter* presenter);  // nullptr restores the default

// Records what would have been shown and returns at once.
class RecordingPresenter : public Presenter {
public:
    void Show(const ShownBox& box) override { shown.push_back(box); }
    // Answers every file dialog with saveFileName (empty: cancelled).
    QString AskSaveFileName(const AskedFile& asked) override
    {
        askedFiles.push_back(asked);
        return saveFileName;
    }
    std::vector<ShownBox> shown;
    std::vector<AskedFile> askedFiles;
    QString saveFileName;
};

// Asks the presenter in use for a file to save to.
QString AskSaveFileName(const AskedFile& asked);

// A plain message: captioned with the application's title, no icon, one OK button.
void ShowMessage(const QString& text);
// The mathematical library's error report: captioned with the executable's file name,
// error icon, one OK button.
void ShowMathErrorReport(const QString& text);
