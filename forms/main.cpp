// The start-up routine: the application object, its title, the four windows in their order,
// then the message loop until the parameters window is closed. The exit code is always 0.
#include <exception>

#include "Application.h"
#include "StartUp.h"
#include "Titles.h"

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // An error escaping a start-up step is shown, and the program ends at once.
    try {
        Application->Initialize();
        FollowRegionalSettings();
        Application->SetTitle(QString::fromUtf8(kProgramTitle));
        CreateTheWindows();
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
