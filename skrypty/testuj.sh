#!/usr/bin/env bash
# Installs what the tests need where it is missing, then builds everything in build/ and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

skrypty/doinstaluj.sh cmake g++ ninja-build libgtest-dev python3 wamerican dpkg-dev lintian
cmake --workflow --preset default
