#!/usr/bin/env bash
# Installs what the tests need where it is missing, then builds everything in build/ and
# runs every test, and says why each skipped test was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

skrypty/doinstaluj.sh cmake g++ ninja-build libxxhash-dev libgtest-dev python3 wamerican librsvg2-bin \
  dpkg-dev lintian chromium chromium-driver python3-selenium
status=0
rm -f build/Testing/Temporary/LastTest.log
cmake --workflow --preset default || status=$?
python3 tests/pominiete.py build
exit "$status"
