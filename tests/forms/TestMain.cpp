// The main of the window tests: one application object for the whole program, prepared as
// start-up prepares it, with a recording presenter so that no box ever waits for a user.
#include <gtest/gtest.h>

#include "Application.h"
#include "Dialogs.h"
#include "StartUp.h"
#include "Titles.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Also when ctest lists the tests at build time, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.Initialize();
    application.SetTitle(QString::fromUtf8(kProgramTitle));
    // The tests choose their regional settings; none depends on those installed here.
    FollowRegionalSettings([] { return NumericLocale{"ru_RU.UTF-8", ","}; });
    RecordingPresenter unattended;
    SetPresenter(&unattended);
    const int result = RUN_ALL_TESTS();
    SetPresenter(nullptr);
    return result;
}
