// Scenes of the help window: the theory with its formulas, and the page on the analysis window.
#include "Help.h"
#include "MainWin.h"
#include "Scenes.h"
#include "StartUp.h"

namespace {

void HelpPageScene(SceneShooter& shooter, const char* page, const QString& name)
{
    MainForm->HelpItem->trigger();
    THelpForm* help = MainForm->HelpWindow();
    help->resize(680, 640);
    help->ShowPage(QString::fromLatin1(page));
    shooter.Save(help, name);
    help->close();
}

void HelpTheoryScene(SceneShooter& shooter)
{
    HelpPageScene(shooter, THelpForm::kTheory, "help-theory");
}

void HelpAnalysisScene(SceneShooter& shooter)
{
    HelpPageScene(shooter, THelpForm::kAnalysis, "help-analysis");
}

}  // namespace

SMO_SCENE(HelpTheoryScene);
SMO_SCENE(HelpAnalysisScene);
