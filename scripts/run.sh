#!/usr/bin/env bash
# Installs what is missing, builds, and runs Velmora against the bundled engine catalogue
# server, in a demo working directory of its own (demo/, or $VELMORA_DEMO_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh

build_dir=$(realpath -m "${VELMORA_BUILD_DIR:-build}")
demo=${VELMORA_DEMO_DIR:-$root/demo}
bash scripts/demo/setup.sh "$demo"

# The catalogue server prints its port first; it stops when this script does.
exec 3< <(exec "$build_dir/tools/catalogue-server/velmora-catalogue-server" --stop-with-parent)
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
read -r port <&3 || { echo "the engine catalogue server did not start" >&2; exit 1; }

echo "Engine catalogue server on 127.0.0.1:$port; Velmora runs in $demo."
echo "Press \"Browse...\", open demo-terms.txt, then \"Search\"."
cd "$demo"
http_proxy="http://127.0.0.1:$port" no_proxy= NO_PROXY= "$build_dir/src/velmora" "$@"
