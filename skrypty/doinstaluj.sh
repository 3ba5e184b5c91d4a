#!/usr/bin/env bash
# Installs those of the Debian packages PACKAGE... that are missing. As root it installs them
# with apt-get; as anyone else it prints the one command to run as root and fails.
# Usage: skrypty/doinstaluj.sh PACKAGE...
set -euo pipefail

if ! command -v dpkg-query > /dev/null; then
  echo "Not a Debian system: make sure these are installed: $*" >&2
  exit 0
fi
missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
if ((EUID != 0)); then
  echo "Missing packages. Run this as root, then run this script again:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
