// The code of the input file shown to a learner, without a compression: zgniotek --tabela,
// --drzewo, --kroki, --obraz (the tree as an SVG picture) and --strona (a page for a browser).
#pragma once

#include <cstdio>

namespace zgniotek {

enum class Widok { tabela, drzewo, kroki, obraz, strona };

// Reads the input file, builds its census and codes as a compression does, and prints the
// table or the tree of the code, or its construction round by round, on `wyjscie`; writes no
// file. Returns the exit status: 0, or
// 1 when the file cannot be read (said in one line) or what is printed cannot be written.
int pokazKod(Widok widok, std::FILE* wyjscie);

}  // namespace zgniotek
