#!/usr/bin/env bash
# Takes the screenshots of the documentation again from the real window: starts Xvfb (through
# xvfb-run), opens a copy of the example site (examples/site) in a fresh configuration, brings the
# window into each state with xdotool and photographs the screen with ImageMagick's import,
# cropped to the window or dialog. The pictures go to docs/images/, which the documentation and
# the README use.
#
#   bash scripts/screenshots.sh [BUILD_DIR]     (default: build; needs app/velko built there)
#
# Needs xvfb-run, xdotool and ImageMagick (scripts/install-deps.sh installs them). Xvfb runs no
# window manager, so windows have no frames and the keyboard focus is given with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(readlink -f "${1:-build}")
velko=$build/app/velko
out=$root/docs/images
[ -x "$velko" ] || { echo "screenshots: $velko is not built" >&2; exit 1; }
for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

if [ -z "${VELKO_SCREENSHOTS_INNER:-}" ]; then
  export VELKO_SCREENSHOTS_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
fi

work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
# The preview pane's WebEngine runs as root here too, and without a GPU.
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
unset QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$out"

project=$work/site
cp -r "$root/examples/site" "$project"
rm -rf "$project/website" "$project"/*_cached "$project/velko_generation.state" "$project/position.list"
# The object picker's kinds, and a picture below the output directory for it to show.
printf 'images=website/images\ntables=tables\nimports=imports\n' >"$project/objects.list"
mkdir -p "$project/website/images"
convert -size 480x300 gradient:'#cfe8c4-#3f7a4a' -fill '#f4f1e6' -stroke '#2e5533' -strokewidth 3 \
  -draw 'rectangle 40,40 200,140' -draw 'rectangle 240,40 440,140' -draw 'rectangle 40,170 440,260' \
  "$project/website/images/plot-map.png"

cd "$project"
"$velko" >"$work/velko.out" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --name "^Velko - Project: $project\$" | head -n1) ||
  { cat "$work/velko.out"; echo "screenshots: the window did not open" >&2; exit 1; }

key() { timeout 10 xdotool key --clearmodifiers "$@"; sleep 0.4; }
focus() { timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null || timeout 10 xdotool windowfocus "$1" || true; }
# drag X1 X2: drags the splitter at X1 (half-way down the window) to X2.
drag() {
  xdotool mousemove --window "$window" "$1" 400 mousedown 1 \
    mousemove --window "$window" $((($1 + $2) / 2)) 400 mousemove --window "$window" "$2" 400 mouseup 1
  focus "$window"
}
# shot FILE WINDOW: the screen cropped to the window (no frame: its geometry is its picture).
shot() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$2" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  sleep 0.8  # let the last repaint reach the screen
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1"
  echo "screenshots: $out/$1 (${WIDTH}x${HEIGHT})"
}
# dialog TITLE: the visible window of that title.
dialog() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }

# The window fills the screen of a small laptop.
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1280 800
focus "$window"
sleep 1

# The start page in the editor (the eleventh node of the example's tree), the log pane switched
# on (Alt+L) and widened by dragging its splitter to the left, the site generated (F5).
key alt+l
drag 1237 900
key F3 Home
for _ in $(seq 1 10); do key Down; done
key Return
key F5
for _ in $(seq 1 100); do [ -f "$project/website/index.html" ] && break; sleep 0.2; done
sleep 1
shot window.png "$window"

# The object picker (the editor strip's object button, the eighth) with the picture selected.
xdotool mousemove --window "$window" 511 34 click 1
picker=$(dialog Objects)
sleep 0.5
xdotool mousemove --window "$picker" 60 47 click 1
shot object-picker.png "$picker"
key Escape
focus "$window"

# The preview pane (Ctrl+F9): the generated page beside its source, the log switched off and
# narrowed again. WebEngine needs a moment for its first page.
key alt+l
drag 897 1270
key F3 Return
key ctrl+F9
sleep 6
shot preview-pane.png "$window"
key ctrl+F9
focus "$window"

# The insert chooser of the project tree (E in the tree).
key F3 e
shot insert-chooser.png "$(dialog Insert)"
key Escape
focus "$window"
