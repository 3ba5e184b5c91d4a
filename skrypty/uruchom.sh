#!/usr/bin/env bash
# From a fresh clone to the menu: installs what building the program needs where it is
# missing, builds only the program (build-program/), and starts it in przyklad/, beside an
# example text. Press 1 to compress it; the outputs land in przyklad/, which git ignores.
# With a FILE it starts instead in a working folder of that text outside the clone, which it
# names: under the user's data folder (${XDG_DATA_HOME:-~/.local/share}/zgniotek/), named
# after the file, with a copy of FILE as the text to compress. The same FILE again gets the
# same folder, where key 2 finds the pair of the last compression. It stays quiet while it
# works: what the package manager or the build print is shown only when they fail. Before the
# menu it prints commands that work when pasted anywhere: the manual and the table of the
# code.
# Usage: skrypty/uruchom.sh [FILE]
set -euo pipefail
zrodla="$(cd "$(dirname "$0")/.." && pwd)"

# Whether the terminal's characters are UTF-8: then letters of any language show as they are.
if [[ "$(locale charmap 2> /dev/null || true)" == "UTF-8" ]]; then
  utf8=1
else
  utf8=0
fi

# A path as a command that sh and bash both take when it is pasted: as it is where nothing
# in it needs quoting, else in single quotes, which keep everything but a quote (written
# '\''); ~ for the home folder, but with a second word "caly", which a line to be read by
# scripts too takes. Only where it holds a control character other than a line feed or a
# tab, which would act on the terminal, or letters beyond ASCII where the terminal does not
# show UTF-8, is it written as bash writes such strings, $'...', for bash alone.
do_polecenia() {
  # The classes of bytes, whatever the user's locale.
  local LC_ALL=C
  local sciezka="$1" dom=""
  if [[ "${2:-}" != caly && -n "${HOME:-}" && "$HOME" != / && "$sciezka" == "$HOME"/* ]]; then
    dom="~/"
    sciezka="${sciezka#"$HOME"/}"
  fi
  local bez_lf_i_tab="${sciezka//[$'\n\t']/}"
  if [[ "$sciezka" =~ ^[A-Za-z0-9_./+-]+$ ]]; then
    printf '%s%s' "$dom" "$sciezka"
  elif [[ "$bez_lf_i_tab" =~ [[:cntrl:]]|$'\xc2'[$'\x80'-$'\x9f'] ]] ||
    { ((!utf8)) && [[ "$sciezka" =~ [^[:print:][:space:]] ]]; }; then
    printf '%q' "$1"
  else
    printf "%s'%s'" "$dom" "${sciezka//\'/\'\\\'\'}"
  fi
}

if (($# > 1)); then
  echo "Uzycie: skrypty/uruchom.sh [PLIK]" >&2
  exit 2
fi
if (($# == 1)) && [[ ! -f "$1" ]]; then
  echo "Nie ma pliku $(do_polecenia "$1")." >&2
  exit 1
fi
# FILE where the user stands, as one absolute path whatever way it was named, so that it
# always gets the same working folder. A command's output loses its last line feeds, which a
# name may end with: the x after them keeps them.
tekst=""
if (($# == 1)); then
  tekst="$(realpath -- "$1" && echo x)"
  tekst="${tekst%$'\n'x}"
fi

dziennik="$(mktemp)"
trap 'rm -f "$dziennik"' EXIT
"$zrodla/skrypty/doinstaluj.sh" --dziennik "$dziennik" cmake g++ ninja-build libxxhash-dev
cd "$zrodla"
if ! { cmake --preset program && cmake --build --preset program; } > "$dziennik" 2>&1; then
  cat "$dziennik" >&2
  echo "Nie udalo sie zbudowac programu." >&2
  exit 1
fi
program="$zrodla/build-program/zgniotek"

# A number of bytes for people: "850 MB", "1.4 GB".
rozmiar() {
  awk -v b="$1" 'BEGIN { if (b >= 1e9) printf "%.1f GB", b / 1e9; else printf "%.0f MB", b / 1e6 }'
}

if [[ -n "$tekst" ]]; then
  # The user's data folder: XDG_DATA_HOME where it is an absolute path, as the standard asks,
  # else under the home folder, from the user database where HOME is not set.
  dane="${XDG_DATA_HOME:-}"
  if [[ "$dane" != /* ]]; then
    dom="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
    if [[ "$dom" != /* ]]; then
      echo "Nie wiem, gdzie jest folder domowy: ustaw HOME albo XDG_DATA_HOME." >&2
      exit 1
    fi
    dane="$dom/.local/share"
  fi
  # Named after the file, its letters in their plain forms (moj_tekst for mój tekst), and
  # told apart by a hash of its whole path.
  nazwa="$(basename -- "$tekst" && echo x)"
  nazwa="${nazwa%$'\n'x}"
  nazwa="${nazwa%.*}"
  zwykla="$(printf '%s' "$nazwa" | LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT 2> /dev/null)" ||
    zwykla="$nazwa"
  nazwa="$(printf '%s' "$zwykla" | LC_ALL=C tr -c 'A-Za-z0-9_-' '_' | cut -c1-40)"
  skrot="$(printf '%s' "$tekst" | sha256sum | cut -c1-8)"
  folder="$dane/zgniotek/${nazwa:-tekst}-$skrot"
  if [[ -d "$folder" ]]; then
    byl=1
  else
    byl=0
    mkdir -p -- "$folder"
  fi
  # A big text's pair takes room unseen: the copy, the compressed file (about five times
  # the text) and the decompressed one, about seven times the text in all.
  bajtow="$(stat -c %s -- "$tekst")"
  if ((bajtow >= 10000000)); then
    wolne="$(df --output=avail -B1 -- "$folder" | tail -n 1 | tr -d ' ')"
    echo "Tekst ma $(rozmiar "$bajtow"): jego kopia i pliki po kompresji i dekompresji zajma" \
      "w folderze roboczym okolo $(rozmiar $((bajtow * 7))); wolne jest $(rozmiar "$wolne")."
    if ((wolne < bajtow * 7)); then
      echo "  To moze byc za malo miejsca: kompresja powie, gdy sie nie zmiesci."
    fi
  fi
  cp -- "$tekst" "$folder/plik_do_kompresji.txt"
  echo "Folder roboczy: $(do_polecenia "$folder" caly)"
  if ((byl)) && [[ -f "$folder/plik_po_kompresji.txt" && -f "$folder/slownik.txt" ]]; then
    echo "  Ten sam co ostatnio dla tego pliku: klawisz 2 odtworzy tekst z zapisanej tam pary."
  fi
  echo "  Powrot tutaj: $(do_polecenia "$zrodla/skrypty/uruchom.sh") $(do_polecenia "$tekst")"
else
  folder="$zrodla/przyklad"
fi
# The manual's command, or first the package that gives it; man may be off the PATH of
# some shells (su without a login), where it is named by its place.
strona="$(do_polecenia "$zrodla/build-program/zgniotek.1")"
if command -v man > /dev/null; then
  echo "Podrecznik: LC_ALL=C.UTF-8 man -l $strona"
elif [[ -x /usr/bin/man ]]; then
  echo "Podrecznik: LC_ALL=C.UTF-8 /usr/bin/man -l $strona"
else
  echo "Podrecznik: apt-get install man-db, potem:"
  echo "  LC_ALL=C.UTF-8 man -l $strona"
fi
# Two lines, each short enough for 80 columns where the paths are.
echo "Tabela kodu i drzewo, z dowolnego miejsca:"
echo "  cd $(do_polecenia "$folder")"
echo "  $(do_polecenia "$program") --tabela    (albo --drzewo)"
cd "$folder"
exec "$program"
