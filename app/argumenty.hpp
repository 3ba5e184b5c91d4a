// The command line: the program works without arguments, and answers only a request for its
// usage or its version.
#pragma once

#include <cstdio>

namespace zgniotek {

// Exit status of a run given arguments it does not take.
constexpr int kZleArgumenty = 2;

// Whether the program runs its menu: only without arguments.
inline bool bezArgumentow(int argc) {
  return argc <= 1;
}

// Answers the arguments of a run that has some, without reading or writing any file:
// --help or -h prints the usage and --version the version, on `wyjscie`, for status 0;
// --tabela and --drzewo show the input file's code there (app/widok.hpp), reading it but
// writing no file; anything else gets one line on `bledy`, for status kZleArgumenty. Returns
// the status.
int odpowiedzNaArgumenty(int argc, const char* const* argv, std::FILE* wyjscie, std::FILE* bledy);

}  // namespace zgniotek
