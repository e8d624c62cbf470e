#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# again: the core's tests, the fuzz corpus replays, and the windows' tests, whose search runs
# race worker threads against the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
VELMORA_BUILD_DIR=build-sanitized bash scripts/build.sh \
  -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCHMARKS=OFF
ctest --test-dir build-sanitized --output-on-failure --parallel "$(nproc)"
