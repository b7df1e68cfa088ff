#pragma once

#include <string>
#include <vector>

// The command line's arguments after the program's name, as UTF-8. On Windows they are read from
// the wide command line: the narrow argv there holds the local code page, which cannot spell
// every file name.
std::vector<std::string> utf8_arguments(int argc, char** argv);
