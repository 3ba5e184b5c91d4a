#!/usr/bin/env bash
# For people, not for CI: draws the code tree of a text (the example unless FILE is given)
# with zgniotek --obraz and has a real browser, Debian's chromium run headless, take a
# screenshot of it, to look at how a browser shows the picture. Needs a built program
# (skrypty/uruchom.sh builds one) and chromium (apt-get install chromium).
# Usage: skrypty/obraz_w_przegladarce.sh [FILE] [SCREENSHOT.png]
set -euo pipefail
zrodla="$(cd "$(dirname "$0")/.." && pwd)"
tekst="${1:-$zrodla/przyklad/plik_do_kompresji.txt}"
zrzut="$(realpath -m "${2:-drzewo.png}")"
program="$zrodla/build-program/zgniotek"
[[ -x "$program" ]] || program="$zrodla/build/zgniotek"
if [[ ! -x "$program" ]]; then
  echo "Najpierw zbuduj program: skrypty/uruchom.sh" >&2
  exit 1
fi
przegladarka="$(command -v chromium || command -v chromium-browser || true)"
if [[ -z "$przegladarka" ]]; then
  echo "Brak przegladarki chromium: apt-get install chromium" >&2
  exit 1
fi
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp -- "$tekst" "$folder/plik_do_kompresji.txt"
(cd "$folder" && "$program" --obraz > drzewo.svg)
flagi=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync "--user-data-dir=$folder/profil")
# Chromium starts as root only without its sandbox; others keep it.
if ((EUID == 0)); then
  flagi+=(--no-sandbox)
fi
"$przegladarka" "${flagi[@]}" --window-size=1600,1000 "--screenshot=$zrzut" \
  "file://$folder/drzewo.svg" > "$folder/dziennik" 2>&1 || {
  cat "$folder/dziennik" >&2
  exit 1
}
echo "Zrzut ekranu: $zrzut"
