// The help window: the exercise by hand, the theory of the loss system, the analysis window
// and the keys, as pages of HTML from the program's resources in a browser of their own.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QTextBrowser;

namespace Ui {
class THelpForm;
}

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    // The pages, by their file names in the resources.
    static constexpr const char* kContents = "index.html";
    static constexpr const char* kTheory = "theory.html";
    static constexpr const char* kAnalysis = "analysis.html";

    // Shows the page (its file name in the resources) and brings the window up.
    void ShowPage(const QString& page);

    QTextBrowser* Browser = nullptr;

private:
    std::unique_ptr<Ui::THelpForm> ui;
};
