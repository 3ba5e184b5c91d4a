#!/usr/bin/env bash
# For people, not for CI: draws the code tree of a text (the example unless FILE is given)
# with zgniotek --obraz, and its page with zgniotek --strona, and has a real browser, Debian's
# chromium run headless, take a screenshot of each: the picture fitted to the window, and the
# page at its construction's thirteenth round and its tree, to look at how a browser shows them (doc/strona.png,
# which the README shows, is made so). Needs a built program (skrypty/uruchom.sh builds one)
# and chromium (apt-get install chromium).
# Usage: skrypty/obraz_w_przegladarce.sh [FILE] [TREE.png] [PAGE.png]
set -euo pipefail
zrodla="$(cd "$(dirname "$0")/.." && pwd)"
tekst="${1:-$zrodla/przyklad/plik_do_kompresji.txt}"
zrzut="$(realpath -m "${2:-drzewo.png}")"
zrzut_strony="$(realpath -m "${3:-strona.png}")"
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
(cd "$folder" && "$program" --obraz > drzewo.svg && "$program" --strona > kod.html)
# The picture as wide as its leaves need, scaled down to the window whole.
cat > "$folder/drzewo.html" << 'KONIEC'
<!DOCTYPE html><html><body style="margin:0;background:#fff">
<img src="drzewo.svg" style="display:block;max-width:100vw;max-height:100vh;margin:auto">
</body></html>
KONIEC
flagi=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync "--user-data-dir=$folder/profil")
# Chromium starts as root only without its sandbox; others keep it.
if ((EUID == 0)); then
  flagi+=(--no-sandbox)
fi
zrob() {
  "$przegladarka" "${flagi[@]}" "$@" > "$folder/dziennik" 2>&1 || {
    cat "$folder/dziennik" >&2
    exit 1
  }
}
zrob --window-size=1600,1000 "--screenshot=$zrzut" "file://$folder/drzewo.html"
echo "Zrzut ekranu drzewa: $zrzut"
zrob --window-size=1280,2300 "--screenshot=$zrzut_strony" "file://$folder/kod.html#runda=13"
echo "Zrzut ekranu strony: $zrzut_strony"
