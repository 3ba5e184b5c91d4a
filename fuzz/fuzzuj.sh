#!/usr/bin/env bash
# Fuzzes each target for SECONDS (60 unless given) from its seed corpus, into a fresh working
# corpus that is thrown away. An input that breaks a target is kept in build-fuzz/znalezione/
# and the script fails; copied into fuzz/regresje/<target>/ it runs with the tests from then
# on. Build the targets first: cmake --workflow --preset fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
sekundy=${1:-60}
znalezione=build-fuzz/znalezione
mkdir -p "$znalezione"
korpus=$(mktemp -d)
trap 'rm -rf "$korpus"' EXIT
# Each target with its seed corpus: the pure targets share those of the whole operations.
for para in dekoder:dekoder powrot:powrot determinizm:determinizm rdzen:powrot krok:dekoder; do
  cel=${para%%:*}
  rm -rf "${korpus:?}"/*
  echo "== fuzz_$cel for $sekundy s"
  "build-fuzz/fuzz/fuzz_$cel" -max_total_time="$sekundy" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$znalezione/$cel-" "$korpus" "fuzz/korpus/${para#*:}"
done
