// The four files of the program: fixed names in the current directory.
#pragma once

namespace zgniotek::nazwa {

inline constexpr char plik_do_kompresji[] = "plik_do_kompresji.txt";      // the user's text
inline constexpr char plik_po_kompresji[] = "plik_po_kompresji.txt";      // the codes, as 0 and 1
inline constexpr char slownik[] = "slownik.txt";                          // the code book
inline constexpr char plik_po_dekompresji[] = "plik_po_dekompresji.txt";  // the text regained

}  // namespace zgniotek::nazwa
