#!/usr/bin/env bash
# Runs the release suite (build/, made by skrypty/testuj.sh) N times (20 unless given) with a
# busy loop on every core, as a shared machine may be, and reports each run that failed with
# the tests that failed in it. For people, not for CI: it takes a while, and it shows whether
# any test depends on how fast the machine is. Exits with a failure if any run failed.
# Usage: skrypty/pod_obciazeniem.sh [N] [EXTRA CTEST ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
ile=${1:-20}
shift || true
if [[ ! -f build/CTestTestfile.cmake ]]; then
  echo "Najpierw zbuduj testy: skrypty/testuj.sh" >&2
  exit 1
fi

petle=()
zakoncz() {
  if ((${#petle[@]} > 0)); then
    kill "${petle[@]}" 2> /dev/null || true
    wait "${petle[@]}" 2> /dev/null || true
  fi
}
trap zakoncz EXIT
for ((i = 0; i < $(nproc); ++i)); do
  (while :; do :; done) &
  petle+=("$!")
done

dziennik=$(mktemp -d)
nieudane=0
for ((run = 1; run <= ile; ++run)); do
  if ctest --test-dir build -j 4 "$@" > "$dziennik/$run.log" 2>&1; then
    echo "run $run of $ile: passed"
  else
    nieudane=$((nieudane + 1))
    echo "run $run of $ile: FAILED:"
    sed -n '/The following tests FAILED:/,$p' "$dziennik/$run.log" | grep -E '^\s+[0-9]+ - ' || true
    cp build/Testing/Temporary/LastTest.log "$dziennik/$run.LastTest.log"
    echo "  (the run's log: $dziennik/$run.log and $run.LastTest.log)"
  fi
done
echo "$nieudane of $ile runs failed, with $(nproc) busy loops beside them."
if ((nieudane == 0)); then
  rm -rf "$dziennik"
fi
((nieudane == 0))
