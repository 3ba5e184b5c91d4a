#!/usr/bin/env bash
# From a fresh clone to the menu: installs what building the program needs where it is
# missing, builds only the program (build-program/), and starts it in przyklad/, beside an
# example text. Press 1 to compress it; the outputs land in przyklad/, which git ignores.
# With a FILE it starts instead in a new working folder outside the clone, which it names,
# with a copy of FILE as the text to compress: your own text, and the example untouched.
# It stays quiet while it works: what the package manager or the build print is shown only
# when they fail.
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
echo "Podrecznik bez instalacji: man -l $zrodla/build-program/zgniotek.1; tabela kodu: $program --tabela"

if [[ -n "$tekst" ]]; then
  folder="$(mktemp -d "${TMPDIR:-/tmp}/zgniotek-XXXXXX")"
  cp -- "$tekst" "$folder/plik_do_kompresji.txt"
  echo "Folder roboczy: $folder"
  cd "$folder"
else
  cd "$zrodla/przyklad"
fi
exec "$program"
