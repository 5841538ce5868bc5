// The windows' regional settings, and the four windows, created in the order the later ones
// rely on.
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

void CreateTheWindows()
{
    Application->CreateForm(MainForm);
    Application->CreateForm(CountingForm);
    Application->CreateForm(RndNumbers);
    Application->CreateForm(AboutWin);
}
