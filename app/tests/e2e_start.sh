#!/usr/bin/env bash
# End-to-end start of the real workbench under Xvfb on a 1366x768 screen: `velko DIR` from
# another directory opens DIR; the first window lies inside the screen; with neither firefox nor
# thunar on PATH, F1 and the object picker's Explore open the page and the directory with a
# recording xdg-open, and the log says so; Project -> Exit.
# Usage: e2e_start.sh path/to/velko   (runs itself again inside xvfb-run)
# With VELKO_SCREENSHOT=file.png the screen is photographed after start-up.
set -euo pipefail

velko=$(readlink -f "$1")
. "$(dirname "$0")/e2e_common.sh"
e2e_setup 1366x768 "$0" "$velko"
mkdir -p "$work/bin"

project="$work/my site"
mkdir -p "$project/website/images"
printf 'index.source\n' > "$project/project.velko"
printf '*pagename*=Home\n<!-- end of the header -->\n<p>home</p>\n' > "$project/index.source"
printf 'write_debug_file=1\n' > "$project/preferences.list"
# The only program on velko's PATH: an xdg-open that records its working directory and argument.
printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$PWD" "$*" >> "%s/opened.txt"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

debug_log="$project/velko_debug.log"
fail() {
  echo "FAIL: $*"
  [ -n "${VELKO_FAIL_SHOT:-}" ] && import -window root "$VELKO_FAIL_SHOT"
  [ -f "$debug_log" ] && tail -n 5 "$debug_log"
  [ -f "$work/velko.out" ] && cat "$work/velko.out"
  exit 1
}

cd "$work"
PATH="$work/bin" "$velko" "$project" > "$work/velko.out" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name "^Velko - Project: $project\$" | head -n1) \
  || fail "velko DIR did not open the project"
focus
sleep 1

# The whole window, status bar included, lies on the screen.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1366 ] && [ $((Y + HEIGHT)) -le 768 ] \
  || fail "the window lies at ${X},${Y} ${WIDTH}x${HEIGHT}, beyond the 1366x768 screen"
if [ -n "${VELKO_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  import -window root "$VELKO_SCREENSHOT" || true
fi

logged() { file_has_line "$debug_log" "$1"; }
opened() { file_has_line "$work/opened.txt" "$1"; }

# Alt+L switches the log pane on (so velko_debug.log follows it); F1 opens the documentation.
timeout 10 xdotool key --clearmodifiers alt+l
sleep 0.3
timeout 10 xdotool key --clearmodifiers F1
logged "firefox is not installed: opened with xdg-open (app_internet in velko.config chooses the web browser)" \
  || fail "F1 did not log the fallback: $(tail -n 3 "$debug_log" 2>/dev/null)"
grep -q "^$project|file://.*/velko/index.html\$" "$work/opened.txt" \
  || fail "xdg-open got: $(cat "$work/opened.txt" 2>/dev/null)"

# Shift+Alt+O opens the object picker on its first kind's directory; Alt+E explores it.
focus
timeout 10 xdotool key --clearmodifiers shift+alt+o
picker=$(timeout 10 xdotool search --sync --onlyvisible --name '^Objects$' | head -n1) || fail "no object picker"
timeout 10 xdotool windowfocus --sync "$picker" 2>/dev/null || timeout 10 xdotool windowfocus "$picker" || true
sleep 0.3
timeout 10 xdotool key --clearmodifiers alt+e
images=$(sed -n '1s/^[^=]*=//p' "$project/objects.list")
case "$images" in /*) ;; *) images="$project/$images" ;; esac
opened "$images|$images" || fail "Explore: xdg-open got: $(cat "$work/opened.txt")"
logged "thunar is not installed: opened with xdg-open (app_explorer in velko.config chooses the file manager)" \
  || fail "Explore did not log the fallback: $(tail -n 3 "$debug_log")"
sleep 0.5
timeout 10 xdotool key --clearmodifiers Escape
sleep 0.5
focus

# Project -> Exit; velko.config keeps the project given and the settings as they were.
exit_through_menu
expected=$(printf 'proj_dir=%s\napp_internet=firefox\napp_editor=mousepad\napp_explorer=thunar' "$project")
[ "$(cat "$XDG_CONFIG_HOME/Velko/velko.config")" = "$expected" ] \
  || fail "velko.config is: $(cat "$XDG_CONFIG_HOME/Velko/velko.config")"
echo "1 passed, 0 failed"
