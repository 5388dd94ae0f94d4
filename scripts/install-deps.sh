#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks
# need, and only those that are missing. Safe to run any number of times.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libpqxx-dev libboost-dev libboost-filesystem-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev
  postgresql
  libzstd-dev liblz4-dev zlib1g-dev liblzma-dev libflac-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
