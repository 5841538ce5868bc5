// The windows the start-up routine creates, shared by the program, its screenshots and the
// window tests.
#pragma once

#include <QIcon>
#include <functional>

#include "DecimalSeparator.h"

// The program's icon, smo.svg: from the icon theme where it is installed, from the program's
// own resources otherwise.
QIcon ProgramIcon();

// The windows' decimal separator follows these regional settings: the user's, as the C library
// resolves them, or those a test or the screenshots give. Read at once and at every announced
// change. The application object must exist.
void FollowRegionalSettings(std::function<NumericLocale()> settings = UserNumericLocale);

// Gives every window the program's icon and creates the four windows in their order:
// parameters, results, manual numbers, About. The application object must be initialized. Errors of a window's creation propagate.
void CreateTheWindows();
