#!/usr/bin/env bash
# Installs on Debian what building ek and running its tests need, when it is
# missing: the compiler and CMake, GoogleTest, the archivers the bundle tests
# run, the peers of the interop tests (a tosser and a mailer), and clang with
# libFuzzer for the fuzz targets. Packages
# already installed are left alone; nothing is installed when all are there.
# Runs apt-get as root, through sudo when started by another user.
set -euo pipefail

packages=(cmake make g++ clang-14 libclang-rt-14-dev libgtest-dev zip unzip arj lhasa arc nomarch crashmail binkd)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "setup: missing ${missing[*]}; run this as root or install sudo" >&2
    exit 1
  }
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
