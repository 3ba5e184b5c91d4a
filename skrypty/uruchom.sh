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
if (($# > 1)); then
  echo "Uzycie: skrypty/uruchom.sh [PLIK]" >&2
  exit 2
fi
if (($# == 1)) && [[ ! -f "$1" ]]; then
  echo "Nie ma pliku $1." >&2
  exit 1
fi
tekst="${1:-}"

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

# A path as a command can take it when pasted: ~ for the home folder where nothing in it
# needs quoting, else quoted.
do_polecenia() {
  local sciezka="$1"
  if [[ "$sciezka" =~ ^[A-Za-z0-9_./+-]+$ ]]; then
    if [[ -n "${HOME:-}" && "$sciezka" == "$HOME"/* ]]; then
      sciezka="~${sciezka#"$HOME"}"
    fi
    printf '%s' "$sciezka"
  else
    printf '%q' "$sciezka"
  fi
}

if [[ -n "$tekst" ]]; then
  zrodlo="$(cd "$(dirname -- "$tekst")" && pwd)/$(basename -- "$tekst")"
  nazwa="$(basename -- "$tekst")"
  nazwa="${nazwa%.*}"
  nazwa="$(printf '%s' "$nazwa" | tr -c 'A-Za-z0-9_-' '_' | cut -c1-40)"
  skrot="$(printf '%s' "$zrodlo" | sha256sum | cut -c1-8)"
  folder="${XDG_DATA_HOME:-$HOME/.local/share}/zgniotek/${nazwa:-tekst}-$skrot"
  if [[ -d "$folder" ]]; then
    byl=1
  else
    byl=0
    mkdir -p -- "$folder"
  fi
  cp -- "$tekst" "$folder/plik_do_kompresji.txt"
  echo "Folder roboczy: $folder"
  if ((byl)) && [[ -f "$folder/plik_po_kompresji.txt" && -f "$folder/slownik.txt" ]]; then
    echo "  Ten sam co ostatnio dla tego pliku: klawisz 2 odtworzy tekst z zapisanej tam pary."
  fi
  echo "  Powrot tutaj: $(do_polecenia "$zrodla/skrypty/uruchom.sh") $(do_polecenia "$zrodlo")"
else
  folder="$zrodla/przyklad"
fi
if command -v man > /dev/null; then
  echo "Podrecznik: LC_ALL=C.UTF-8 man -l $(do_polecenia "$zrodla/build-program/zgniotek.1")"
else
  echo "Podrecznik: apt-get install man-db, potem:"
  echo "  LC_ALL=C.UTF-8 man -l $(do_polecenia "$zrodla/build-program/zgniotek.1")"
fi
# Two lines, each short enough for 80 columns where the paths are.
echo "Tabela kodu i drzewo, z dowolnego miejsca:"
echo "  cd $(do_polecenia "$folder")"
echo "  $(do_polecenia "$program") --tabela    (albo --drzewo)"
cd "$folder"
exec "$program"
