// The application object of the window layer: title, the windows it creates and owns, the
// main window, the decimal separator in force, and the one place where every
// error that no handler catches is shown (the application's error box).
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTranslator;
class QWidget;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Prepares the object (fonts, style, Qt's Russian texts, separator); called first, once.
    void Initialize();
    // Qt's own texts in Russian from the installed translation (qtbase_ru); false when it is
    // not installed. Initialize calls it; a second call keeps the first translation.
    bool LoadQtTranslation();

    QString Title() const;
    void SetTitle(const QString& title);

    // Creates a window, hidden; the first one becomes the main window. The application owns
    // the windows and destroys them, in reverse order, when it ends. Each time a window is
    // shown, a place that would put it partly off the screen is moved onto it. The reference is set
    // before the window's creation handler FormCreate (where it has one) runs; an error in
    // that handler is shown in the error box and the window is kept.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto* form = new Form();
        reference = form;
        Adopt(form);
        if constexpr (requires { form->FormCreate(); })
            GuardCall([form] { form->FormCreate(); });
    }

    // Shows the main window and runs the event loop until it is closed; returns the exit code 0.
    int Run();

    QWidget* MainWindow() const;

    // The application's error box: modal, captioned with the title, stop icon, one OK button,
    // the message with the full-stop rule applied.
    void ShowException(const std::exception& error);

    // The decimal separator of the user's regional settings, re-read when the system announces
    // a change. The pointer stays valid for the life of the application, so a run can read it
    // at every conversion.
    char DecimalSeparator() const { return decimalSeparator_; }
    const char* DecimalSeparatorRef() const { return &decimalSeparator_; }
    void RereadDecimalSeparator();
    // Where the separator is read: the program's rule over the regional settings, which the
    // program puts in at start-up and tests replace. Without one it is the point. Read at once.
    void SetDecimalSeparatorSource(std::function<char()> source);

    // Runs a handler body; an error that escapes it goes to ShowException and the event loop
    // goes on, the windows staying as they are.
    void GuardCall(const std::function<void()>& body);

    // The last resort: an error escaping any event handler ends up in ShowException too.
    bool notify(QObject* receiver, QEvent* event) override;

    // Destroys the windows made by CreateForm, the last created first; the next CreateForm
    // makes a new main window. The destructor does it; tests use it between cases.
    void ReleaseForms();

signals:
    // The locale's decimal separator has changed to the given character.
    void DecimalSeparatorChanged(char separator);

protected:
    bool event(QEvent* event) override;

private:
    void Adopt(QWidget* form);

    QString title_;
    std::vector<QWidget*> forms_;
    std::function<char()> separatorSource_;
    char decimalSeparator_ = '.';
    std::unique_ptr<QTranslator> qtTranslator_;
};

// The one instance, set by its constructor.
extern TApplication* Application;

// Runs a handler body under the application's guard (see TApplication::GuardCall).
void Guard(const std::function<void()>& body);

// The text of the error box for a message: a full stop is appended when the message is not
// empty and its last character sorts after "." in the code page 1251 byte order ("abc" gets
// one, "(1)" and "end." do not).
QString WithFullStop(const QString& message);
