// The windows' regional settings and icon, and the four windows, created in the order the
// later ones rely on.
#include "StartUp.h"

#include <utility>

#include "About.h"
#include "Application.h"
#include "CountWin.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"

void FollowRegionalSettings(std::function<NumericLocale()> settings)
{
    Application->SetDecimalSeparatorSource([settings = std::move(settings)] {
        return DecimalSeparatorFor(settings(), SeparatorUser::Window);
    });
}

QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(StartUp);
    return QIcon::fromTheme(QStringLiteral("smo"), QIcon(QStringLiteral(":/smo/smo.svg")));
}

void CreateTheWindows()
{
    Application->setWindowIcon(ProgramIcon());
    Application->CreateForm(MainForm);
    Application->CreateForm(CountingForm);
    Application->CreateForm(RndNumbers);
    Application->CreateForm(AboutWin);
}
