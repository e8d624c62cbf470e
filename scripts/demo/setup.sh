#!/usr/bin/env bash
# Lays out a demo working directory: the demo term list, the engines of the open services
# (pointed at the catalogue server's hosts of their formats) and, unless the user has made it
# their own already, a config.ini with every engine on. Usage: setup.sh DIR
set -euo pipefail
here=$(dirname "$0")
demo=${1:?usage: setup.sh DIR}
mkdir -p "$demo"
cp -n "$here/demo-terms.txt" "$demo/demo-terms.txt"
cp -n "$here/engines.json" "$demo/engines.json"
# Every entry config.ini has, in the order Options writes them, so Options shows each value.
if [ ! -e "$demo/config.ini" ]; then
  printf '%s\r\n' \
    '(bool)metasearch.example="1"' '(bool)trackindex.example="1"' \
    '(bool)trackindex.example -filter="1"' '(bool)blogplaylists.example="1"' \
    '(bool)save mp3 files only="1"' '(int)minimum song length (sec)="90"' \
    '(int)maximum song length (sec)="900"' '(int)maximum searches="6"' \
    '(CString)winamp install directory="C:\Program Files\Winamp"' \
    '(CString)default download directory=""' \
    '(CString)play command=""' '(CString)enqueue command=""' \
    '(int)maximum downloads="4"' '(bool)show each file once="0"' \
    '(CString)file name template="{artist} - {title}"' '(bool)write tags="1"' \
    '(bool)openverse="1"' '(bool)archive="1"' '(bool)jamendo="1"' '(bool)links="1"' \
    > "$demo/config.ini"
fi
