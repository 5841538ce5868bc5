// smo-screenshots <folder>: starts the program's windows the way start-up does, under the
// offscreen platform with the comma as decimal separator, and saves the pictures of every
// registered scene into the folder.
#include <QDir>
#include <QEventLoop>
#include <QLinearGradient>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "About.h"
#include "Application.h"
#include "CountWin.h"
#include "Dialogs.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"
#include "Scenes.h"
#include "StartUp.h"
#include "Titles.h"

namespace {

struct Scene {
    std::string file;
    std::string name;
    SceneFunction function;
    int order;
};

std::vector<Scene>& Registry()
{
    static std::vector<Scene> scenes;
    return scenes;
}

// Shows each box non-modally, photographs it and closes it again.
class PhotographingPresenter : public Presenter {
public:
    PhotographingPresenter(const SceneShooter& shooter, QString name)
        : shooter_(shooter), name_(std::move(name))
    {
    }
    void Show(const ShownBox& box) override
    {
        std::unique_ptr<QMessageBox> message(BuildMessageBox(box));
        message->setWindowModality(Qt::NonModal);
        ++count_;
        shooter_.Save(message.get(), count_ == 1 ? name_ : name_ + "-" + QString::number(count_));
        message->hide();
    }

private:
    const SceneShooter& shooter_;
    QString name_;
    int count_ = 0;
};

// The parameters window as it comes up at start.
void MainWindowScene(SceneShooter& shooter) { shooter.Save(MainForm, "main-window"); }

// The start refused: the channel count 0 fails the first check.
void CheckMessageScene(SceneShooter& shooter)
{
    const QString before = MainForm->NumberOfChannel->text();
    MainForm->NumberOfChannel->setText("0");
    shooter.PhotographBoxes("check-message", [] { MainForm->BitBtn1Click(); });
    MainForm->NumberOfChannel->setText(before);
}

// The fixed service time ticked: its field enabled, the service rate without border.
void FixedServiceTimeScene(SceneShooter& shooter)
{
    MainForm->TED->click();
    shooter.Save(MainForm, "main-window-fixed-time");
    MainForm->TED->click();
}

void AboutScene(SceneShooter& shooter)
{
    shooter.Save(AboutWin, "about");
    AboutWin->hide();
}

// The application's error box, as a missing "Lambda.txt" shows it at start.
void ErrorBoxScene(SceneShooter& shooter)
{
    shooter.PhotographBoxes("error-box", [] {
        Application->ShowException(std::runtime_error("Cannot open file Lambda.txt"));
    });
}

// The offscreen platform draws no window frame: a plain classic one is drawn around the
// client picture, with the icon, the caption and the title-bar buttons the window asks for.
constexpr int kBorder = 4;
constexpr int kTitleHeight = 18;

void DrawTitleButton(QPainter& painter, QRect box, const QString& sign, bool enabled)
{
    painter.fillRect(box, QColor(212, 208, 200));
    painter.setPen(Qt::white);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(enabled ? Qt::black : QColor(128, 128, 128));
    painter.drawText(box, Qt::AlignCenter, sign);
}

QPixmap Framed(const QWidget* window, const QPixmap& client)
{
    // In logical pixels: a picture made at a scale of 2 has twice the pixels, frame and all.
    const qreal ratio = client.devicePixelRatio();
    const QSize clientSize = (QSizeF(client.size()) / ratio).toSize();
    const QSize outer(clientSize.width() + 2 * kBorder,
                      clientSize.height() + 2 * kBorder + kTitleHeight);
    QPixmap framed(outer * ratio);
    framed.setDevicePixelRatio(ratio);
    framed.fill(QColor(212, 208, 200));
    QPainter painter(&framed);
    // The raised border: light outside top and left, dark outside bottom and right.
    const QRect all(QPoint(0, 0), outer);
    painter.setPen(QColor(255, 255, 255));
    painter.drawLine(all.topLeft() + QPoint(1, 1), all.topRight() + QPoint(-1, 1));
    painter.drawLine(all.topLeft() + QPoint(1, 1), all.bottomLeft() + QPoint(1, -1));
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(all.bottomLeft(), all.bottomRight());
    painter.drawLine(all.topRight(), all.bottomRight());
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(all.bottomLeft() + QPoint(1, -1), all.bottomRight() + QPoint(-1, -1));
    painter.drawLine(all.topRight() + QPoint(-1, 1), all.bottomRight() + QPoint(-1, -1));

    const QRect title(kBorder - 1, kBorder - 1, outer.width() - 2 * kBorder + 2, kTitleHeight);
    QLinearGradient gradient(title.topLeft(), title.topRight());
    gradient.setColorAt(0, QColor(10, 36, 106));
    gradient.setColorAt(1, QColor(166, 202, 240));
    painter.fillRect(title, gradient);

    const Qt::WindowFlags flags = window->windowFlags();
    const bool minimise = flags.testFlag(Qt::WindowMinimizeButtonHint);
    const bool maximise = flags.testFlag(Qt::WindowMaximizeButtonHint);
    QRect button(title.right() - 2 - 16, title.top() + 2, 16, 14);
    DrawTitleButton(painter, button, QStringLiteral("×"), true);
    int buttonsLeft = button.left();
    if (minimise || maximise) {
        button.translate(-18, 0);
        DrawTitleButton(painter, button, QStringLiteral("□"), maximise);
        button.translate(-16, 0);
        DrawTitleButton(painter, button, QStringLiteral("_"), minimise);
        buttonsLeft = button.left();
    }
    QFont font = window->font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A main window shows its icon before the caption, where a dialog's frame shows none.
    int captionLeft = title.left() + 4;
    if (window->windowType() != Qt::Dialog && !window->windowIcon().isNull()) {
        constexpr int kIconSize = 16;
        painter.drawPixmap(title.left() + 2, title.top() + (title.height() - kIconSize) / 2,
                           window->windowIcon().pixmap(QSize(kIconSize, kIconSize)));
        captionLeft = title.left() + 2 + kIconSize + 3;
    }
    const QRect captionRoom(captionLeft, title.top(), buttonsLeft - captionLeft - 4,
                            title.height());
    painter.drawText(captionRoom, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(window->windowTitle(), Qt::ElideRight,
                                                      captionRoom.width()));
    painter.drawPixmap(kBorder, kBorder + kTitleHeight, client);
    return framed;
}

SMO_SCENE(MainWindowScene);
SMO_SCENE(FixedServiceTimeScene);
SMO_SCENE(CheckMessageScene);
SMO_SCENE(ErrorBoxScene);
SMO_SCENE(AboutScene);

}  // namespace

SceneRegistration::SceneRegistration(const char* file, const char* name, SceneFunction function)
{
    Registry().push_back({file, name, function, static_cast<int>(Registry().size())});
}

void SceneShooter::Settle() const
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool SceneShooter::Save(QWidget* window, const QString& name) const
{
    if (!window->isVisible())
        window->show();
    Settle();
    const QString path = QDir(folder_).filePath(name + ".png");
    if (!Framed(window, window->grab()).save(path)) {
        std::fprintf(stderr, "smo-screenshots: cannot write %s\n", qPrintable(path));
        ++failures_;
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool SceneShooter::SaveWithPopup(QWidget* window, QWidget* popup, const QString& name) const
{
    if (!window->isVisible())
        window->show();
    Settle();
    QPixmap client = window->grab();
    {
        QPainter painter(&client);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                           popup->grab());
    }
    const QString path = QDir(folder_).filePath(name + ".png");
    if (!Framed(window, client).save(path)) {
        std::fprintf(stderr, "smo-screenshots: cannot write %s\n", qPrintable(path));
        ++failures_;
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void SceneShooter::PhotographBoxes(const QString& name, const std::function<void()>& body) const
{
    PhotographingPresenter presenter(*this, name);
    SetPresenter(&presenter);
    body();
    SetPresenter(nullptr);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: smo-screenshots <folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "smo-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    // Pictures do not depend on a display: the offscreen platform draws with the real fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows read their files from the working directory, as the installed program does.
    QDir::setCurrent(QStringLiteral(SMO_DATA_DIR));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    TApplication application(argc, argv);
    Application->Initialize();
    Application->SetTitle(QString::fromUtf8(kProgramTitle));
    // Russian settings whatever this machine has: the pictures show the comma.
    FollowRegionalSettings([] { return NumericLocale{"ru_RU.UTF-8", ","}; });
    CreateTheWindows();

    std::vector<Scene> scenes = Registry();
    // The scenes of this file first (the windows as they come up), then the others by file.
    const auto key = [](const Scene& scene) {
        const bool own =
            QString::fromStdString(scene.file).endsWith(QStringLiteral("/Screenshots.cpp"));
        return std::make_tuple(!own, scene.file, scene.order);
    };
    std::stable_sort(scenes.begin(), scenes.end(),
                     [&](const Scene& a, const Scene& b) { return key(a) < key(b); });
    SceneShooter shooter(folder);
    for (const Scene& scene : scenes)
        scene.function(shooter);
    return shooter.Failures() == 0 ? 0 : 1;
}
