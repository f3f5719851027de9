#!/usr/bin/env bash
# Installs the Debian packages listed in tools/packages.txt (or in the list file given as the
# argument) that are missing, and with the default list the locale pt_BR.UTF-8. Idempotent and
# quiet when everything is present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}
mapfile -t wanted < <(grep -v -e '^#' -e '^$' "$list")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The Brazilian Portuguese locale (a comma for decimals), which the tests of the locale-independent
# number texts switch the process to; made from the locales package's sources when missing.
if [ "$list" = "$here/packages.txt" ] && ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf8'; then
  echo "Making the locale pt_BR.UTF-8"
  $sudo localedef -i pt_BR -c -f UTF-8 pt_BR.UTF-8
fi
