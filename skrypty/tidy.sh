#!/usr/bin/env bash
# Runs clang-tidy (Debian's clang-tidy) with the checks of .clang-tidy over the program's own
# sources, those of this system, with the compile commands of build/ (made here if missing);
# then, where the MinGW-w64 cross compiler is installed, over the Windows sources with those
# of build-windows/, for that compiler's target and with its own headers, which it is asked
# for. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
# The headers the build makes from other files, which the sources include.
cmake --build build --target zasoby_strony > /dev/null
git ls-files 'app/*.cpp' 'common/*.cpp' 'compress/*.cpp' 'decompress/*.cpp' | grep -v '_windows\.cpp$' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet 2> /dev/null

kompilator=x86_64-w64-mingw32-g++-posix
if ! command -v "$kompilator" > /dev/null; then
  echo "tidy.sh: $kompilator is missing, so the Windows sources are not checked" >&2
  exit 0
fi
cmake --preset windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
cmake --build build-windows --target zasoby_strony > /dev/null
# clang knows the target but not where this compiler keeps its C++ library and the system's
# headers; its own builtin headers (the intrinsics) stay clang's.
argumenty=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
while read -r katalog; do
  argumenty+=("--extra-arg=-isystem$katalog")
done < <(echo | "$kompilator" -x c++ -E -v - 2>&1 |
  sed -n '/#include <...> search starts here:/,/End of search list./p' | sed '1d;$d' |
  grep -v -E '/gcc/x86_64-w64-mingw32/[^/]+/include(-fixed)?$')
git ls-files '*_windows.cpp' | grep -v '^tests/' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build-windows --quiet "${argumenty[@]}" 2> /dev/null
