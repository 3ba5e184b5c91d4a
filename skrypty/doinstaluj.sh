#!/usr/bin/env bash
# Installs those of the Debian packages PACKAGE... that are missing. As root it installs them
# with apt-get; as anyone else it prints the one command to run as root and fails. With
# --dziennik LOG it says in one line what it installs and puts what apt-get prints into LOG,
# which it shows only when installing fails.
# Usage: skrypty/doinstaluj.sh [--dziennik LOG] PACKAGE...
set -euo pipefail

dziennik=""
if [[ "${1:-}" == "--dziennik" ]]; then
  dziennik="$2"
  shift 2
fi

if ! command -v dpkg-query > /dev/null; then
  echo "To nie jest Debian: upewnij sie, ze sa zainstalowane: $*" >&2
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
  echo "Brakuje pakietow. Uruchom jako root to polecenie, a potem ten skrypt jeszcze raz:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Instaluje pakiety: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ -z "$dziennik" ]]; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
elif ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
  > "$dziennik" 2>&1; then
  cat "$dziennik" >&2
  echo "Instalacja pakietow sie nie udala." >&2
  exit 1
fi
