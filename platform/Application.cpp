// The application object: the windows it owns, the main window, the decimal separator in
// force and the error box that every uncaught error of a handler ends up in.
#include "Application.h"

#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "Dialogs.h"
#include "ScreenPlace.h"

TApplication* Application = nullptr;

namespace {

// A sans face with Cyrillic letters at the size of the classic 8-point dialog font.
constexpr int kDialogFontPixels = 11;
const QStringList kDialogFontFamilies = {"Liberation Sans", "DejaVu Sans", "Sans Serif"};

}  // namespace

QString WithFullStop(const QString& message)
{
    if (message.isEmpty())
        return message;
    // Every character outside ASCII has a code page 1251 byte of 0x80 or above (or becomes
    // "?"), so only an ASCII last character can sort at or before the full stop.
    const char16_t last = message.back().unicode();
    if (last >= 0x80 || last > u'.')
        return message + u'.';
    return message;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    ReleaseForms();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        setStyle(style);
    QFont dialogFont;
    dialogFont.setFamilies(kDialogFontFamilies);
    dialogFont.setPixelSize(kDialogFontPixels);
    setFont(dialogFont);
    // Lets the desktop match the windows with the program's desktop entry and icon.
    setDesktopFileName(applicationName());
    LoadQtTranslation();
    RereadDecimalSeparator();
}

bool TApplication::LoadQtTranslation()
{
    // The windows speak Russian whatever the locale, so Qt's own texts (the file dialog, the
    // edit fields' context menu, the standard buttons) do too, where the translation is
    // installed; without it they stay English.
    if (qtTranslator_)
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
    return true;
}

QString TApplication::Title() const { return title_; }

void TApplication::SetTitle(const QString& title) { title_ = title; }

int TApplication::Run()
{
    if (QWidget* main = MainWindow())
        main->show();
    exec();
    return 0;
}

QWidget* TApplication::MainWindow() const { return forms_.empty() ? nullptr : forms_.front(); }

void TApplication::ShowException(const std::exception& error)
{
    CurrentPresenter().Show(
        ShownBox{BoxIcon::Stop, title_, WithFullStop(QString::fromUtf8(error.what()))});
}

void TApplication::SetDecimalSeparatorSource(std::function<char()> source)
{
    separatorSource_ = std::move(source);
    RereadDecimalSeparator();
}

void TApplication::RereadDecimalSeparator()
{
    const char separator = separatorSource_ ? separatorSource_() : '.';
    if (separator == decimalSeparator_)
        return;
    decimalSeparator_ = separator;
    emit DecimalSeparatorChanged(separator);
}

void TApplication::GuardCall(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

namespace {

// Every window and dialog, ours or Qt's, is kept inside its screen's available area each time
// it is shown; a dialog centred over a tall or wide parent would otherwise hang off the top.
// The show event comes after a dialog has been centred and before the window is on the screen,
// so the window never jumps. Menus and tooltips place themselves.
void PlaceShownWindow(QObject* receiver, QEvent* event, const QWidget* mainWindow)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !receiver->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog))
        return;
    // A window not yet framed by the window system is taken to have the main window's frame.
    KeepOnScreen(widget, mainWindow ? KnownFrameMargins(mainWindow) : QMargins());
}

}  // namespace

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    PlaceShownWindow(receiver, event, MainWindow());
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

bool TApplication::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        RereadDecimalSeparator();
    return QApplication::event(event);
}

void TApplication::Adopt(QWidget* form)
{
    // Only the main window's closing ends the program; the others are merely hidden.
    form->setAttribute(Qt::WA_QuitOnClose, forms_.empty());
    forms_.push_back(form);
    connect(form, &QObject::destroyed, this, [this, form] {
        forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    });
}

void TApplication::ReleaseForms()
{
    while (!forms_.empty()) {
        QWidget* form = forms_.back();
        forms_.pop_back();
        delete form;
    }
}

void Guard(const std::function<void()>& body)
{
    if (Application) {
        Application->GuardCall(body);
        return;
    }
    body();
}
