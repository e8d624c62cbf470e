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
mkdir -p "$demo"
cp -n scripts/demo/demo-terms.txt "$demo/demo-terms.txt"
# The open services' engines, pointed at the catalogue server's hosts of their formats.
cp -n scripts/demo/engines.json "$demo/engines.json"
# Every engine on, unless the user has made config.ini their own already.
if [ ! -e "$demo/config.ini" ]; then
  printf '%s\r\n' \
    '(bool)metasearch.example="1"' '(bool)trackindex.example="1"' \
    '(bool)trackindex.example -filter="1"' '(bool)blogplaylists.example="1"' \
    '(bool)save mp3 files only="1"' '(int)minimum song length (sec)="90"' \
    '(int)maximum song length (sec)="900"' '(int)maximum searches="6"' \
    '(CString)winamp install directory="C:\Program Files\Winamp"' \
    '(CString)default download directory=""' \
    '(bool)openverse="1"' '(bool)archive="1"' '(bool)jamendo="1"' '(bool)links="1"' \
    > "$demo/config.ini"
fi

# The catalogue server prints its port first; it stops when this script does.
exec 3< <(exec "$build_dir/tools/catalogue-server/velmora-catalogue-server" --stop-with-parent)
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
read -r port <&3 || { echo "the engine catalogue server did not start" >&2; exit 1; }

echo "Engine catalogue server on 127.0.0.1:$port; Velmora runs in $demo."
echo "Press \"Browse...\", open demo-terms.txt, then \"Search\"."
cd "$demo"
http_proxy="http://127.0.0.1:$port" no_proxy= NO_PROXY= "$build_dir/src/velmora" "$@"
