#!/usr/bin/env bash
# Builds the package and runs the demonstration jobs in build/demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 16 ] && jobs=16
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

if [ -x fcl/demo/run-demo.sh ]; then
  exec bash fcl/demo/run-demo.sh build
fi
build/bin/art --help
