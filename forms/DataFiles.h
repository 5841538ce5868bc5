// Where the program finds its two text files, "Lambda.txt" and "rndnum.txt": in the working
// directory first, then in the installed data folder (share/smo).
#pragma once

#include <string>

// The path to open for a data file given by its bare name: the name itself when the working
// directory holds the file, or when no installed copy exists either (so that the error names
// the file as given); otherwise the installed copy, looked for in the data folders of the
// desktop (XDG_DATA_HOME, XDG_DATA_DIRS) and then in share/smo beside the program's bin folder.
std::string DataFilePath(const std::string& name);
