// The four windows, created in the order the later ones rely on.
#include "StartUp.h"

#include "About.h"
#include "Application.h"
#include "CountWin.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"

void CreateTheWindows()
{
    Application->CreateForm(MainForm);
    Application->CreateForm(CountingForm);
    Application->CreateForm(RndNumbers);
    Application->CreateForm(AboutWin);
}
