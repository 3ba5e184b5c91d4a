#!/usr/bin/env bash
# From a fresh clone to the menu: installs what building the program needs where it is
# missing, builds only the program (build-program/), and starts it in przyklad/, beside an
# example text. Press 1 to compress it; the outputs land in przyklad/, which git ignores.
set -euo pipefail
cd "$(dirname "$0")/.."

skrypty/doinstaluj.sh cmake g++ ninja-build
cmake --preset program > /dev/null
cmake --build --preset program
cd przyklad
exec ../build-program/zgniotek
