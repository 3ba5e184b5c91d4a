#!/usr/bin/env bash
# Runs clang-tidy (Debian's clang-tidy) with the checks of .clang-tidy over the program's own
# sources, those of this system, with the compile commands of build/ (made here if missing);
# fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
# The headers the build makes from other files, which the sources include.
cmake --build build --target zasoby_strony > /dev/null
git ls-files 'app/*.cpp' 'common/*.cpp' 'compress/*.cpp' 'decompress/*.cpp' | grep -v '_windows\.cpp$' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet 2> /dev/null
