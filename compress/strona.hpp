// The code of the input file on one page for a browser: zgniotek --strona > kod.html.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/tabele.hpp"
#include "compress/objasnienie.hpp"

namespace zgniotek {

// Bytes of the text's beginning that the page holds at the most (64 KiB): for the encoding
// and decoding it shows and for its field of one's own text; the census and the codes are of
// the whole file.
constexpr std::size_t kBajtowNaStronie = std::size_t{64} << 10;

// One self-contained HTML page, UTF-8, every script and style in it, nothing fetched: the
// census of the rows of `t` as a histogram, the construction round by round, the tree to
// zoom and pan, the table of codes as key 1 lists them, the encoding and decoding of the
// text's first lines, and a field for one's own text, all worked out by the page's script
// and checked there against the codes of `t` (a census with its codes made). `poczatek`: the
// first bytes of the text (at most kBajtowNaStronie); `bajtow` and `kawalkow`: the whole
// text's bytes and pieces. No byte of the text can become markup or script on the page.
std::string stronaKodu(const Tabele& t, const ZnakiUtf8& utf8, std::string_view poczatek,
                       std::uint64_t bajtow, std::uint64_t kawalkow);

// `tekst` as the text of a JSON string, its quotes included, that is safe in an HTML script
// element: besides JSON's escapes, <, >, & and the line and paragraph separators as \uXXXX,
// and bytes that are not UTF-8 as U+FFFD.
std::string jsonNapis(std::string_view tekst);

// `bajty` in base64, with padding.
std::string base64(std::string_view bajty);

}  // namespace zgniotek
