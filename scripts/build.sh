#!/usr/bin/env bash
# Configures and builds the project into build/ (or $VELMORA_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMORA_BUILD_DIR:-build}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="$werror" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
