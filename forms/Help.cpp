// The help window: a resizable window beside the others, not modal, so that the table or the
// parameters can be looked at while reading; its links stay inside the help.
#include "Help.h"

#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "ui_Help.h"

namespace {

QUrl PageUrl(const QString& page) { return QUrl(QStringLiteral("qrc:/help/") + page); }

}  // namespace

THelpForm::THelpForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::THelpForm>())
{
    Q_INIT_RESOURCE(Help);
    ui->setupUi(this);
    Browser = ui->Browser;
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // One look for every page, set before any page is read.
    QFile style(QStringLiteral(":/help/style.css"));
    if (style.open(QIODevice::ReadOnly))
        Browser->document()->setDefaultStyleSheet(QString::fromUtf8(style.readAll()));
    Browser->setSource(PageUrl(QString::fromLatin1(kContents)));
}

THelpForm::~THelpForm() = default;

void THelpForm::ShowPage(const QString& page)
{
    Browser->setSource(PageUrl(page));
    show();
    raise();
    activateWindow();
}
