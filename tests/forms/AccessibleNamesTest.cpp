// What a screen reader says of the controls: each edit is named by its own label, the spin
// arrows by their direction, the picture buttons by their captions.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QToolButton>

#include "StartedProgram.h"

namespace {

QString AccessibleName(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

TEST_F(StartedProgram, ControlsAreNamedForScreenReaders)
{
    Start();
    struct Named {
        QWidget* control;
        const char* name;
    };
    const Named named[] = {
        {MainForm->NumberOfChannel, "Количество каналов"},
        {MainForm->TotalTimeOfService, "Общее время обслуживания"},
        {MainForm->LambdaOfComing, "Интенсивность входящего потока"},
        {MainForm->TimeOfServicingEachDemand, "Время обслуживания каждой заявки"},
        {MainForm->LambdaOfServicing, "Интенсивность обслуживания"},
        {MainForm->UpDown1->UpButton(), "Больше"},
        {MainForm->UpDown1->DownButton(), "Меньше"},
        {MainForm->UpDown2->UpButton(), "Больше"},
        {MainForm->UpDown2->DownButton(), "Меньше"},
        {MainForm->BitBtn1, "Моделирование"},
        {CountingForm->FTOS, "Общее время обслуживания"},
        {CountingForm->NOC, "Количество каналов"},
        {CountingForm->DD, "Выполнено заявок"},
        {CountingForm->DF, "Отказано"},
        {RndNumbers->BitBtn1, "OK"},
        {RndNumbers->BitBtn2, "Close"},
        {AboutWin->BitBtn1, "OK"},
    };
    for (const Named& n : named)
        EXPECT_EQ(AccessibleName(n.control), QString::fromUtf8(n.name))
            << n.control->objectName().toStdString();
}

// The rate captions come from "Lambda.txt": the fields are named by what the file says.
TEST_F(StartedProgram, RateFieldsAreNamedByTheCaptionsOfTheFile)
{
    Start(std::string("λ\nμ\n"));
    EXPECT_EQ(AccessibleName(MainForm->LambdaOfComing), "λ");
    EXPECT_EQ(AccessibleName(MainForm->LambdaOfServicing), "μ");
}

}  // namespace
