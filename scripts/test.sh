#!/usr/bin/env bash
# Builds the package twice (optimised with warnings as errors, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both.
# The database tests start and stop their own PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 16 ] && jobs=16

echo "== optimised build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLEN_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

echo "== sanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLEN_WERROR=ON -DQUARLEN_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900
