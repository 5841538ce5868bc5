// The windows the start-up routine creates, shared by the program, its screenshots and the
// window tests.
#pragma once

#include <functional>

#include "DecimalSeparator.h"

// The windows' decimal separator follows these regional settings: the user's, as the C library
// resolves them, or those a test or the screenshots give. Read at once and at every announced
// change. The application object must exist.
void FollowRegionalSettings(std::function<NumericLocale()> settings = UserNumericLocale);

// Creates the four windows in their order: parameters, results, manual numbers, About. The
// application object must be initialized. Errors of a window's creation propagate.
void CreateTheWindows();
