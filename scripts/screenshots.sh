#!/usr/bin/env bash
# Pictures of the windows at twice the pixels (QT_SCALE_FACTOR=2) on a virtual X display, for
# looking at them on a HiDPI screen: the screenshot tests' pictures, taken through the xcb
# platform, go to build/screenshots/scale-2/ (the tests' own run puts its pictures, the dark
# theme's among them, in build/screenshots/), and the whole screen with the real program's
# main window on the demo list (reopened as remembered) to build/screenshots/scale-2/desktop.png.
# Needs a build (scripts/build.sh) and Xvfb, xdotool and ImageMagick's import
# (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=$(realpath -m "${VELMORA_BUILD_DIR:-build}")
out="$build_dir/screenshots/scale-2"

# Once more on a display of its own, picked by xvfb-run among the free ones.
if [ -z "${VELMORA_SCREENSHOTS_DISPLAY:-}" ]; then
  exec env VELMORA_SCREENSHOTS_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi
mkdir -p "$out"
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2

# A failed check still leaves its pictures and the desktop's; the script then fails at the end.
tests=0
"$build_dir/tests/app/app_screenshot_test" --gtest_brief=1 || tests=$?

# The real program in a demo directory and a home of its own, its last list remembered.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/demo/setup.sh "$work/demo" > /dev/null
mkdir -p "$work/home/.local/state/velmora"
printf 'main_window=640x420\nlast_list=%s\n' "$work/demo/demo-terms.txt" \
  > "$work/home/.local/state/velmora/window-state"
(cd "$work/demo" && HOME="$work/home" XDG_STATE_HOME= exec "$build_dir/src/velmora") &
velmora_pid=$!
xdotool search --sync --onlyvisible --name '^Velmora$' > /dev/null
# The window is mapped; its first paint follows within the event loop's next rounds.
sleep 1
import -window root "$out/desktop.png"
kill "$velmora_pid"
wait "$velmora_pid" 2> /dev/null || true
echo "Pictures in $out"
exit "$tests"
