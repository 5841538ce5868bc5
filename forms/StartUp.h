// The windows the start-up routine creates, shared by the program, its screenshots and the
// window tests.
#pragma once

// Creates the four windows in their order: parameters, results, manual numbers, About. The
// application object must be initialized. Errors of a window's creation propagate.
void CreateTheWindows();
