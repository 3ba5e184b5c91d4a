#include "compress/objasnienie.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/utf8.hpp"
#include "compress/kody.hpp"

namespace zgniotek {

namespace {

// Columns of the table before the code: the value, the character, the count, the share and
// the code's length, each with the spaces before it.
constexpr int kWartosc = 8;
constexpr int kZnak = 12;
constexpr int kIle = 12;
constexpr int kUdzial = 9;
constexpr int kDlugosc = 8;
// 8 + 12 + 12 + 9 + 8 = 49, and the two spaces before the code make 51. The two spaces before the
// character are inside kZnak, so its label is padded to kZnak - 2 = 10.
constexpr std::size_t kPrzedKodem = kWartosc + kZnak + kIle + kUdzial + kDlugosc + 2;
// Columns of the characters a byte of UTF-8 is shown as (6): with its place ("1/2") they fill
// the character's column.
constexpr std::size_t kKolumnLiter = 6;

// Pads by terminal columns, not bytes, because a label may hold multi-byte or wide characters. A
// text already as wide as the column comes back whole, and the test keeps the unsigned difference
// from wrapping round.
std::string doLewej(const std::string& tekst, std::size_t kolumn) {
  const std::size_t zajete = szerokoscTekstu(tekst);
  return tekst + std::string(zajete < kolumn ? kolumn - zajete : 0, ' ');
}

// Counts bytes as columns, which holds for the ASCII headings and numbers it is given; a label
// from pokazZnak() needs doLewej().
std::string doPrawej(const std::string& tekst, std::size_t kolumn) {
  return std::string(tekst.size() < kolumn ? kolumn - tekst.size() : 0, ' ') + tekst;
}

std::string liczba(double wartosc, int miejsc) {
  char bufor[64];
  std::snprintf(bufor, sizeof bufor, "%.*f", miejsc, wartosc);
  return bufor;
}

// A node of the code tree: a row where a code ends, or two branches.
struct Wezel {
  // Indexed by the bit that leads there. A node owns its branches, so dropping the root frees the
  // whole tree.
  std::unique_ptr<Wezel> galezie[2];
  // Stays -1 in a node where no code ends; rysuj() and umiesc() tell a leaf from a branching by
  // this.
  int wiersz = -1;
  std::int64_t waga = 0;
};

// The line of the row `k`: its character, its count and its code.
std::string lisc(const Tabele& t, int k, const ZnakiUtf8& utf8) {
  const auto w = static_cast<std::size_t>(k);
  return pokazZnak(bajtZnaku(t.znaki[w].wartosc), utf8) + ", " + std::to_string(t.znaki[w].ilosc) +
         ", kod " + t.slownik[w].data();
}

// Appends the children of `wezel`, each followed at once by its own subtree, so lines come out in
// the order of the codes. The node's own line is the caller's work, which is why drzewoKodow()
// writes the root's weight before the first call.
void rysuj(const Wezel& wezel, const std::string& wciecie, const Tabele& t, const ZnakiUtf8& utf8,
           std::string& wynik) {
  for (int bit = 0; bit < 2; ++bit) {
    const Wezel* dziecko = wezel.galezie[bit].get();
    if (dziecko == nullptr) {
      continue;
    }
    // Bit 0 is the last child only where there is no bit 1. The last child gets the corner, and
    // the lines below it blanks instead of a bar, as no sibling follows to connect to.
    const bool ostatnie = bit == 1 || wezel.galezie[1] == nullptr;
    wynik +=
        wciecie + (ostatnie ? "`-- " : "|-- ") + static_cast<char>('0' + bit) + ": " +
        (dziecko->wiersz >= 0 ? lisc(t, dziecko->wiersz, utf8) : std::to_string(dziecko->waga)) +
        "\n";
    rysuj(*dziecko, wciecie + (ostatnie ? "    " : "|   "), t, utf8, wynik);
  }
}

}  // namespace

// The unfinished character stays in sekwencja_ between calls, so a text may be fed in parts cut
// anywhere, even inside a character.
void ZnakiUtf8::dodaj(std::string_view bajty) {
  for (const char c : bajty) {
    const auto bajt = static_cast<unsigned char>(c);
    if (!sekwencja_.empty() && !mozeNastapicUtf8(sekwencja_, bajt)) {
      sekwencja_.clear();  // a broken character: its bytes belong to none
    }
    // Also reached by the byte that has just broken a character, since it may lead a new one: in
    // C3 C4 85 the C3 is dropped and C4 85 is still recorded.
    if (sekwencja_.empty()) {
      potrzeba_ = dlugoscZnakuUtf8(bajt);
      // ASCII and stray continuation bytes start nothing and leave the sequence empty.
      if (potrzeba_ == 0) {
        continue;
      }
    }
    sekwencja_ += c;
    if (sekwencja_.size() == potrzeba_) {
      zakoncz();
    }
  }
}

void ZnakiUtf8::zakoncz() {
  // A character a terminal does not show as itself (a control, one that turns the line
  // around), or shows over the one before it (a combining mark), labels none of its bytes:
  // they are shown in hex.
  if (kolumnyZnaku(kodZnakuUtf8(sekwencja_)) <= 0) {
    sekwencja_.clear();
    return;
  }
  for (std::size_t i = 0; i < sekwencja_.size(); ++i) {
    Znak& znak = znaki_[static_cast<unsigned char>(sekwencja_[i])];
    const int miejsce = static_cast<int>(i + 1);
    if (znak.znak.empty()) {
      znak = {sekwencja_, miejsce, {sekwencja_}};
    } else if (znak.miejsce == miejsce && znak.znak.size() == sekwencja_.size() &&
               znak.wszystkie.size() < kMaksZnakowBajtu &&
               std::find(znak.wszystkie.begin(), znak.wszystkie.end(), sekwencja_) ==
                   znak.wszystkie.end()) {
      znak.wszystkie.push_back(sekwencja_);
    }
  }
  sekwencja_.clear();
}

// The order of the tests decides the label: names for the blank characters and NUL, then printable
// ASCII as itself, then the recorded UTF-8 characters with the byte's place, and hex for what is
// left.
std::string pokazZnak(unsigned char bajt, const ZnakiUtf8& utf8) {
  switch (bajt) {
    case ' ':
      return "spacja";
    case '\n':
      return "LF";
    case '\r':
      return "CR";
    case '\t':
      return "TAB";
    case '\0':
      return "NUL";
    default:
      break;
  }
  if (bajt > 0x20 && bajt < 0x7F) {
    return std::string(1, static_cast<char>(bajt));
  }
  const ZnakiUtf8::Znak& znak = utf8.dla(bajt);
  if (!znak.znak.empty()) {
    // The characters, as many as fit, with room for a "+" where some are left out.
    std::string litery;
    for (std::size_t i = 0; i < znak.wszystkie.size(); ++i) {
      // Only the last character may use all 6 columns; earlier ones must leave one for the "+".
      // Six one-column letters are shown whole, seven as five and a "+". The first is taken
      // without a test, so the label always names a character.
      const std::size_t miejsca = i + 1 == znak.wszystkie.size() ? kKolumnLiter : kKolumnLiter - 1;
      if (i > 0 && szerokoscTekstu(litery + znak.wszystkie[i]) > miejsca) {
        litery += "+";
        break;
      }
      litery += znak.wszystkie[i];
    }
    return litery + " " + std::to_string(znak.miejsce) + "/" + std::to_string(znak.znak.size());
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", bajt);
  return hex;
}

// Goes over the rows twice, because each share needs the total that the first pass adds up. Counts
// of 2, 1 and 1 with the codes 0, 10 and 11 give 4 bytes and 2 + 2 + 2 = 6 bits.
std::string tabelaKodow(const Tabele& t, const ZnakiUtf8& utf8, std::uint64_t kawalkow) {
  std::int64_t bajtow = 0;
  std::int64_t bitow = 0;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    bajtow += t.znaki[w].ilosc;
    bitow += t.znaki[w].ilosc * static_cast<std::int64_t>(std::strlen(t.slownik[w].data()));
  }
  std::string wynik = doPrawej("wartosc", kWartosc) + "  " + doLewej("znak", kZnak - 2) +
                      doPrawej("ile", kIle) + doPrawej("udzial", kUdzial) +
                      doPrawej("bity", kDlugosc) + "  kod\n";
  double entropia = 0;
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    const Znak& znak = t.znaki[w];
    const double udzial = static_cast<double>(znak.ilosc) / static_cast<double>(bajtow);
    // A share p adds p * log2(1/p) bits: shares of 0.5, 0.25 and 0.25 add 0.5 each, an entropy of
    // 1.5.
    entropia -= udzial * std::log2(udzial);
    std::string kod = t.slownik[w].data();
    // Long codes are cut so that the row fits; its length says how long it is.
    const std::size_t miejsce = kSzerokoscTabeli - kPrzedKodem;
    if (kod.size() > miejsce) {
      // Three columns go to the dots. Only this copy is cut: the length column measures the code
      // in the table.
      kod = kod.substr(0, miejsce - 3) + "...";
    }
    wynik += doPrawej(std::to_string(znak.wartosc), kWartosc) + "  " +
             doLewej(pokazZnak(bajtZnaku(znak.wartosc), utf8), kZnak - 2) +
             doPrawej(std::to_string(znak.ilosc), kIle) +
             doPrawej(liczba(100 * udzial, 2) + "%", kUdzial) +
             doPrawej(std::to_string(std::strlen(t.slownik[w].data())), kDlugosc) + "  " + kod +
             "\n";
  }
  wynik +=
      "\nBajty tekstu: " + std::to_string(bajtow) + ". Bity kodu: " + std::to_string(bitow) + ".\n";
  // Has to come before the averages and percentages below, which divide by the number of bytes.
  if (bajtow == 0) {
    return wynik + "Tekst jest pusty: nie ma czego kodowac.\n";
  }
  const double srednio = static_cast<double>(bitow) / static_cast<double>(bajtow);
  wynik += "Srednio bitow na bajt: " + liczba(srednio, 2) + ".\n";
  wynik += "Entropia bajtow: " + liczba(entropia, 2) +
           "; zaden kod pojedynczych bajtow nie da mniej, a ten daje\n  " + liczba(entropia, 2) +
           " <= " + liczba(srednio, 2) + " < " + liczba(entropia + 1, 2) +
           " (entropia plus jeden).\n";
  // Each bit is written as a whole character, and every piece adds one line end: 6 bits in one
  // piece take 7 bytes.
  const auto zapisany = static_cast<std::uint64_t>(bitow) + kawalkow;
  // Adding 7 rounds up to whole bytes: 6 bits take 13 / 8 = 1 byte, 9 bits take 16 / 8 = 2.
  const auto upakowany = (static_cast<std::uint64_t>(bitow) + 7) / 8;
  wynik += "Plik po kompresji (0, 1 i konce linii): " + std::to_string(zapisany) + " B, " +
           liczba(100.0 * static_cast<double>(zapisany) / static_cast<double>(bajtow), 1) +
           "% tekstu.\n";
  wynik += "Te same bity po osiem w bajcie: " + std::to_string(upakowany) + " B, " +
           liczba(100.0 * static_cast<double>(upakowany) / static_cast<double>(bajtow), 1) +
           "% tekstu.\n";
  return wynik;
}

namespace {

// `poczatek` and then the parts of `czesci`, separated by `miedzy`, in lines of at most
// kSzerokoscTabeli columns: where the next part does not fit, a new line begins with
// `dalej(i)`, for the part i it begins with, and goes on from there. A part too wide for any
// line still gets one of its own.
template <typename Dalej>
std::string wiersze(const std::string& poczatek, const std::vector<std::string>& czesci,
                    const char* miedzy, Dalej&& dalej) {
  std::string wynik;
  std::string linia = poczatek;
  bool pusta = true;  // no part in the line yet
  for (std::size_t i = 0; i < czesci.size(); ++i) {
    const std::string z_odstepem = (pusta ? std::string() : std::string(miedzy)) + czesci[i];
    if (!pusta && szerokoscTekstu(linia + z_odstepem) > kSzerokoscTabeli) {
      wynik += linia + "\n";
      linia = dalej(i) + czesci[i];
    } else {
      linia += z_odstepem;
    }
    pusta = false;
  }
  return wynik + linia + "\n";
}

// Lines of a terminal's screen: a text longer than this is best read through a pager.
constexpr std::size_t kWierszyEkranu = 24;

// The command that pages the construction, with the pager the system has.
#ifdef _WIN32
constexpr char kPrzewijanie[] = "zgniotek.exe --kroki | more";
#else
constexpr char kPrzewijanie[] = "zgniotek --kroki | less";
#endif

}  // namespace

std::string krokiKodow(const Tabele& t, const ZnakiUtf8& utf8) {
  auto kopia = std::make_unique<Tabele>(t);
  const int wierszy = kopia->ilosc_znakow;
  std::string wynik = "Budowa kodu: " + std::to_string(wierszy) + " znakow, " +
                      std::to_string(std::max(wierszy - 1, 0)) + " rund.\n" +
                      "W kazdej rundzie lacza sie dwie najlzejsze grupy (z rownych: nizsza na "
                      "liscie).\nGrupa nizej na liscie dostaje 0, wyzsza 1, nawet gdy jest "
                      "ciezsza; nowa grupa\nzajmuje miejsce nizszej, a grupy nad wyzsza "
                      "przesuwaja sie o jedno w dol.\nWagi dwoch najlzejszych grup sa w "
                      "nawiasach; grupy licza sie od 0.\n";
  const auto znaki = [&](const std::vector<int>& wiersze) {
    std::vector<std::string> pokazane;
    pokazane.reserve(wiersze.size());
    for (const int k : wiersze) {
      pokazane.push_back(pokazZnak(bajtZnaku(t.znaki[static_cast<std::size_t>(k)].wartosc), utf8));
    }
    return pokazane;
  };
  int runda = 0;
  utworzKody(*kopia, [&](const RundaKodow& r) {
    // Every live group's weight, the two lightest in brackets; a line that goes on names the
    // place of its first group.
    std::vector<std::string> wagi;
    for (std::size_t g = 0; g < r.wagi.size(); ++g) {
      const bool najlzejsza =
          g == static_cast<std::size_t>(r.pierwsza) || g == static_cast<std::size_t>(r.druga);
      const std::string waga = std::to_string(r.wagi[g]);
      wagi.push_back(najlzejsza ? "[" + waga + "]" : waga);
    }
    const auto w1 = r.wagi[static_cast<std::size_t>(r.n1)];
    const auto w2 = r.wagi[static_cast<std::size_t>(r.n2)];
    const auto grupa = [](const char* bit, int pozycja, std::int64_t waga) {
      std::string opis = std::string("  ") + bit;
      opis += " -> grupa ";
      opis += std::to_string(pozycja);
      opis += ", waga ";
      opis += std::to_string(waga);
      return opis;
    };
    const auto od_grupy = [](std::size_t g) { return "  od grupy " + std::to_string(g) + ": "; };
    const auto dalej_znaki = [](std::size_t) { return std::string(7, ' '); };
    std::string naglowek = "Runda ";
    naglowek += std::to_string(++runda);
    naglowek += ", wagi grup: ";
    wynik += '\n';
    wynik += wiersze(naglowek, wagi, " ", od_grupy);
    wynik += wiersze(grupa("0", r.n1, w1) + ": ", znaki(r.wiersze_n1), " ", dalej_znaki);
    wynik += wiersze(grupa("1", r.n2, w2) + ": ", znaki(r.wiersze_n2), " ", dalej_znaki);
    wynik += "  nowa grupa ";
    wynik += std::to_string(r.n1);
    wynik += ", waga ";
    wynik += std::to_string(w1 + w2);
    wynik += '\n';
  });
  wynik += "\nKody, jak je wypisuje kompresja (wartosc: kod):\n";
  for (int k = 0; k < wierszy; ++k) {
    const auto w = static_cast<std::size_t>(k);
    wynik += liniaKodu(kopia->znaki[w].wartosc, kopia->slownik[w].data());
  }
  // On a terminal only the last screen of a long construction stays in sight: its last line
  // says how to read it all.
  if (static_cast<std::size_t>(std::count(wynik.begin(), wynik.end(), '\n')) > kWierszyEkranu) {
    wynik += std::string("\nCala budowe kodu przewiniesz tak: ") + kPrzewijanie + "\n";
  }
  return wynik;
}

namespace {

// The code tree of the rows of `t`: from the root, a node for each prefix of a code, with the
// weight of the rows under it.
std::unique_ptr<Wezel> drzewo(const Tabele& t) {
  auto korzen = std::make_unique<Wezel>();
  for (int k = 0; k < t.ilosc_znakow; ++k) {
    const auto w = static_cast<std::size_t>(k);
    Wezel* wezel = korzen.get();
    // The row's count is added to every node on its path, the root included, so the root ends with
    // the count of the whole text.
    wezel->waga += t.znaki[w].ilosc;
    for (const char* c = t.slownik[w].data(); *c != '\0'; ++c) {
      // A reference to the parent's slot, so a node made through it is attached at once; a prefix
      // shared with an earlier row finds its node there already.
      std::unique_ptr<Wezel>& dalej = wezel->galezie[*c == '1' ? 1 : 0];
      if (!dalej) {
        dalej = std::make_unique<Wezel>();
      }
      wezel = dalej.get();
      wezel->waga += t.znaki[w].ilosc;
    }
    // No code is the start of another, so no later row passes through this node and it remains a
    // leaf. The codes 0, 10 and 11 with counts 2, 1 and 1 give a root of 4, a leaf of 2 under bit
    // 0, and under bit 1 a node of 2 with two leaves.
    wezel->wiersz = k;
  }
  return korzen;
}

}  // namespace

std::string drzewoKodow(const Tabele& t, const ZnakiUtf8& utf8) {
  if (t.ilosc_znakow == 0) {
    return "(pusty tekst)\n";
  }
  // A lone row's code is 0, which would draw a root with a single branch; its line alone says as
  // much.
  if (t.ilosc_znakow == 1) {
    return lisc(t, 0, utf8) + "\n";
  }
  const std::unique_ptr<Wezel> korzen = drzewo(t);
  std::string wynik = std::to_string(korzen->waga) + "\n";
  rysuj(*korzen, "", t, utf8, wynik);
  return wynik;
}

namespace {

// Pixels of the picture: a leaf's column, a level's row, the margin.
constexpr int kKolumnaLiscia = 72;
constexpr int kPoziom = 90;
constexpr int kMargines = 40;

// `tekst` as XML text: its markup characters as entities.
std::string xml(const std::string& tekst) {
  std::string wynik;
  for (const char c : tekst) {
    switch (c) {
      case '&':
        wynik += "&amp;";
        break;
      case '<':
        wynik += "&lt;";
        break;
      case '>':
        wynik += "&gt;";
        break;
      case '"':
        wynik += "&quot;";
        break;
      case '\'':
        wynik += "&apos;";
        break;
      // The bytes of a multi-byte character come through here unchanged, so the text remains
      // UTF-8, as the picture's XML header declares.
      default:
        wynik += c;
    }
  }
  return wynik;
}

// What one drawing gathers while umiesc() goes down the tree. It only refers to the tables and
// labels, which must outlive it. Lines and nodes are kept apart so that all the lines can be
// written first and the nodes painted over their ends.
struct Rysunek {
  const Tabele& t;
  const ZnakiUtf8& utf8;
  int lisci = 0;  // leaves placed so far, from the left
  int glebokosc = 0;
  std::size_t najdluzszy = 0;  // characters of the longest code
  std::string krawedzie;
  std::string wezly;
};

// Places the subtree of `wezel` at depth `poziom`, its leaves to the right of those before:
// the node's x, the middle of its children's.
int umiesc(const Wezel& wezel, int poziom, Rysunek& r) {
  r.glebokosc = std::max(r.glebokosc, poziom);
  const int y = kMargines + poziom * kPoziom;
  int x = 0;
  if (wezel.wiersz >= 0) {
    // Leaves take columns in the order they are visited, their middles at 40 + 36 = 76, then 148,
    // 220 and so on. A box is 64 wide in a column of 72, which leaves 8 pixels between neighbours.
    x = kMargines + r.lisci++ * kKolumnaLiscia + kKolumnaLiscia / 2;
    const auto w = static_cast<std::size_t>(wezel.wiersz);
    r.wezly += "<g class=\"lisc\"><rect x=\"" + std::to_string(x - 32) + "\" y=\"" +
               std::to_string(y - 14) + "\" width=\"64\" height=\"40\" rx=\"6\"/><text x=\"" +
               std::to_string(x) + "\" y=\"" + std::to_string(y + 4) + "\" class=\"znak\">" +
               xml(pokazZnak(bajtZnaku(r.t.znaki[w].wartosc), r.utf8)) + "</text><text x=\"" +
               std::to_string(x) + "\" y=\"" + std::to_string(y + 20) + "\">" +
               std::to_string(r.t.znaki[w].ilosc) +
               // The code runs down from the box, so that a long one crosses no other.
               "</text><text transform=\"translate(" + std::to_string(x + 4) + " " +
               std::to_string(y + 30) + ") rotate(90)\" class=\"kod\">" +
               xml(r.t.slownik[w].data()) + "</text></g>\n";
    r.najdluzszy = std::max(r.najdluzszy, std::strlen(r.t.slownik[w].data()));
    return x;
  }
  int xs[2] = {0, 0};
  int dzieci = 0;
  // Children are placed before their parent, whose x depends on theirs, and bit 0 before bit 1,
  // which puts it on the left.
  for (int bit = 0; bit < 2; ++bit) {
    if (wezel.galezie[bit]) {
      xs[bit] = umiesc(*wezel.galezie[bit], poziom + 1, r);
      ++dzieci;
    }
  }
  // For the codes 0, 10 and 11 the leaves stand at 76, 148 and 220, the inner node at (148 + 220)
  // / 2 = 184 and the root at (76 + 184) / 2 = 130. A node with one child stands straight above
  // it.
  x = dzieci == 2 ? (xs[0] + xs[1]) / 2 : (wezel.galezie[0] ? xs[0] : xs[1]);
  for (int bit = 0; bit < 2; ++bit) {
    if (wezel.galezie[bit]) {
      // The line ends at the child's upper edge, 14 above its y for a box and a circle alike. It
      // starts 12 below this node's y, inside the circle of radius 14 that is painted over it.
      const int y2 = y + kPoziom - 14;
      r.krawedzie += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(y + 12) +
                     "\" x2=\"" + std::to_string(xs[bit]) + "\" y2=\"" + std::to_string(y2) +
                     "\"/><text x=\"" + std::to_string((x + xs[bit]) / 2 + (bit == 0 ? -8 : 8)) +
                     "\" y=\"" + std::to_string((y + 12 + y2) / 2) + "\" class=\"bit\">" +
                     std::to_string(bit) + "</text>\n";
    }
  }
  r.wezly += "<g class=\"wezel\"><circle cx=\"" + std::to_string(x) + "\" cy=\"" +
             std::to_string(y) + "\" r=\"14\"/><text x=\"" + std::to_string(x) + "\" y=\"" +
             std::to_string(y + 4) + "\">" + std::to_string(wezel.waga) + "</text></g>\n";
  return x;
}

}  // namespace

std::string drzewoSvg(const Tabele& t, const ZnakiUtf8& utf8) {
  const std::unique_ptr<Wezel> korzen = drzewo(t);
  Rysunek r{t, utf8, 0, 0, 0, {}, {}};
  // Without rows the root has neither a leaf's row nor branches, so nothing is placed and the
  // picture is an empty sheet one column wide.
  if (t.ilosc_znakow > 0) {
    umiesc(*korzen, 0, r);
  }
  // Known only after umiesc() has counted the leaves and the depth. The codes 0, 10 and 11 give a
  // width of 80 + 3 * 72 = 296 and a height of 80 + 2 * 90 + 40 + 8 * 2 = 316.
  const int szerokosc = 2 * kMargines + std::max(r.lisci, 1) * kKolumnaLiscia;
  // Below the deepest leaf its box and the longest code, about 8 pixels a character.
  const int wysokosc =
      2 * kMargines + r.glebokosc * kPoziom + 40 + 8 * static_cast<int>(r.najdluzszy);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(szerokosc) + "\" height=\"" + std::to_string(wysokosc) +
         "\" viewBox=\"0 0 " + std::to_string(szerokosc) + " " + std::to_string(wysokosc) +
         "\">\n<title>Drzewo kodu pliku plik_do_kompresji.txt</title>\n"
         "<style>text{font-family:sans-serif;font-size:13px;text-anchor:middle}"
         "line{stroke:#555;stroke-width:1.5}circle{fill:#dde8f5;stroke:#345}"
         ".lisc rect{fill:#fff3c4;stroke:#a80}.znak{font-weight:bold}"
         ".kod{font-family:monospace;text-anchor:start}.bit{fill:#b00;font-weight:bold}"
         "</style>\n"
         "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#fff\" stroke=\"none\"/>\n" +
         r.krawedzie + r.wezly + "</svg>\n";
}

}  // namespace zgniotek
