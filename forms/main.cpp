// The start-up routine: the application object, its title, the four windows in their order,
// then the message loop until the parameters window is closed. The exit code is always 0.
#include <exception>

#include "About.h"
#include "Application.h"
#include "CountWin.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"
#include "Titles.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // An error escaping a start-up step is shown, and the program ends at once.
    try {
        Application->Initialize();
        Application->SetTitle(QString::fromUtf8(kProgramTitle));
        Application->CreateForm(MainForm);
        Application->CreateForm(CountingForm);
        Application->CreateForm(RndNumbers);
        Application->CreateForm(AboutWin);
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
