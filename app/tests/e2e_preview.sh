#!/usr/bin/env bash
# End-to-end run of the real workbench's preview pane under Xvfb: open the pane with Ctrl+F9,
# open a page and type into it (the pane's text follows, no file is written), scroll the pane
# and type again (the place is kept), click an internal link (the tree's selection moves to that
# page, the typed page is saved first) and an external one (the recorded browser starts with
# it), leave; velko.config remembers the pane.
# The pane tells what it shows through VELKO_PREVIEW_TRACE: one line per page shown.
# Usage: e2e_preview.sh path/to/velko   (runs itself again inside xvfb-run)
# Exit 77 (skipped) only where WebEngine cannot start: no helper process, no X server to run.
set -euo pipefail

velko=$(readlink -f "$1")
if [ -z "${VELKO_E2E_INNER:-}" ]; then
  if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: xvfb-run or xdotool is missing: the pane cannot be shown"; exit 77
  fi
  if [ ! -x /usr/lib/qt6/libexec/QtWebEngineProcess ]; then
    echo "SKIP: Qt WebEngine's helper (QtWebEngineProcess) is not installed: WebEngine cannot start"
    exit 77
  fi
fi
. "$(dirname "$0")/e2e_common.sh"
e2e_setup 1400x900 "$0" "$velko"
# WebEngine in a display without GPU; the sandbox refuses root.
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
trace="$work/trace.txt"
export VELKO_PREVIEW_TRACE="$trace"
mkdir -p "$XDG_CONFIG_HOME/Velko"

project="$work/site"
mkdir -p "$project"
# The browser: a recorder of the address it is given.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" > "%s/browser.txt"\n' "$work" > "$work/bin/browser.sh"
chmod +x "$work/bin/browser.sh"
printf 'proj_dir=%s\napp_internet=%s\n' "$project" "$work/bin/browser.sh" \
  > "$XDG_CONFIG_HOME/Velko/velko.config"
printf 'velko.template\nindex.source\n\tabout.source\n' > "$project/project.velko"
printf '<html>\n<body style="margin:0">\n<!-- content -->\n</body>\n</html>\n' > "$project/velko.template"
{
  printf '*pagename*=Home\n<!-- end of the header -->\n'
  printf '<a href="https://example.org/velko-e2e" style="display:block;height:150px;background:#ccf">External</a>\n'
  printf '<a href="about.html" style="display:block;height:150px;background:#cfc">About</a>\n'
  for i in $(seq 1 200); do printf '<p>Line %s of the page</p>\n' "$i"; done
  printf '<p>The end</p>\n'
} > "$project/index.source"
{
  printf '*pagename*=About\n<!-- end of the header -->\n'
  printf '<a href="https://example.org/velko-e2e" style="display:block;height:150px;background:#ccf">External</a>\n'
  printf '<p>About us</p>\n'
} > "$project/about.source"

fail() {
  echo "FAIL: $*"
  [ -n "${VELKO_FAIL_SHOT:-}" ] && import -window root "$VELKO_FAIL_SHOT"
  echo "--- trace"; cat "$trace" 2>/dev/null || true
  echo "--- output"; cat "$work/velko.out" 2>/dev/null || true
  exit 1
}

# Waits until the last line of the trace matches the extended regular expression $1.
last_shown() {
  for _ in $(seq 1 100); do
    [ -s "$trace" ] && tail -n1 "$trace" | grep -Eq "$1" && return 0
    sleep 0.1
  done
  return 1
}
field() { tail -n1 "$trace" | grep -Eo " $1=[^ ]*" | head -n1 | cut -d= -f2; }

cd "$project"
"$velko" > "$work/velko.out" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name "^Velko - Project: $project\$" | head -n1) || fail "no window"
focus
sleep 1

# The pane is off by default; Ctrl+F9 shows it with the first page of the tree.
[ -s "$trace" ] && fail "the pane was shown before Ctrl+F9"
for _ in 1 2 3; do
  timeout 10 xdotool key --clearmodifiers ctrl+F9
  last_shown '^shown index.html ' && break
  if grep -qiE 'webengine.*(fail|could not|cannot)|QtWebEngineProcess.*(not found|No such)' "$work/velko.out"; then
    echo "SKIP: WebEngine could not start here:"; grep -iE 'webengine' "$work/velko.out" | head -n5
    exit 77
  fi
  focus
done
last_shown '^shown index.html error=0 .*Line 200 of the page' || fail "Ctrl+F9 showed no page"
[ -d "$project/website" ] && fail "showing the pane wrote the output directory"

# Open index.source from the tree and type at its end: the pane's text follows, nothing saved.
timeout 10 xdotool key --clearmodifiers F3 Home Down Return
sleep 1
timeout 10 xdotool key --clearmodifiers ctrl+End
timeout 10 xdotool type --delay 40 'Zebra'
last_shown 'The end +Zebra' || fail "the pane did not follow the typed text"
grep -q Zebra "$project/index.source" && fail "typing wrote the page source"
[ -d "$project/website" ] && fail "typing wrote the output directory"

# Scroll the pane to the middle of the page, then type: the update keeps the place.
x=$(field x); y=$(field y); w=$(field w); h=$(field h)
timeout 10 xdotool mousemove $((x + w / 2)) $((y + h / 2))
timeout 10 xdotool click --repeat 15 4
sleep 0.5
timeout 10 xdotool click --repeat 8 5
sleep 0.5
focus
timeout 10 xdotool type --delay 40 'Q'
last_shown 'ZebraQ' || fail "the pane did not follow the second edit"
before=$(field scroll)
[ "${before:-0}" -gt 0 ] || fail "the pane is at the top after an update (scroll=$before)"
timeout 10 xdotool type --delay 40 'R'
last_shown 'ZebraQR' || fail "the pane did not follow the third edit"
after=$(field scroll)
[ "$after" = "$before" ] || fail "the update moved the pane from $before to $after"

# The caret moved without typing takes the pane to its part of the page: near the top here.
timeout 10 xdotool key --clearmodifiers ctrl+Home Down Down Down
sleep 0.5
shown=$(wc -l < "$trace")
timeout 10 xdotool type --delay 40 'Y'
for _ in $(seq 1 100); do [ "$(wc -l < "$trace")" -gt "$shown" ] && break; sleep 0.1; done
[ "$(wc -l < "$trace")" -gt "$shown" ] || fail "the pane did not follow the fourth edit"
sleep 0.5
top=$(field scroll)
[ "${top:-0}" -lt "$before" ] || fail "the caret at the top left the pane at $top (it was at $before)"

# A page that cannot be made: the error names file and line over the last good page; undoing the
# edit brings the page back.
timeout 10 xdotool key --clearmodifiers ctrl+a
timeout 10 xdotool type --delay 40 'broken'
last_shown '^shown index.html error=1 .*index.source, line 1: .*Line 200 of the page' \
  || fail "the error was not shown over the last good page"
for _ in 1 2 3 4 5; do
  timeout 10 xdotool key --clearmodifiers ctrl+z
  last_shown '^shown index.html error=0 .*ZebraQR' && break
done
last_shown '^shown index.html error=0 .*ZebraQR' || fail "undoing the edit did not bring the page back"

# Scroll back to the top and click the internal link: about.source is selected in the tree and
# opened, index.source saved first.
timeout 10 xdotool mousemove $((x + w / 2)) $((y + h / 2))
timeout 20 xdotool click --repeat 200 --delay 5 4
sleep 1
[ -n "${VELKO_DEBUG_SHOT:-}" ] && import -window root "$VELKO_DEBUG_SHOT"
timeout 10 xdotool mousemove $((x + 40)) $((y + 220))
sleep 0.3
timeout 10 xdotool click 1
last_shown '^shown about.html error=0 selected=about.source .*About us' \
  || fail "the internal link did not move the selection to about.source"
grep -q 'ZebraQR' "$project/index.source" || fail "the typed page was not saved before the link opened another"

# The external link: the browser gets its address and the pane stays on the page.
timeout 10 xdotool mousemove $((x + 40)) $((y + 70))
sleep 0.3
timeout 10 xdotool click 1
for _ in $(seq 1 50); do [ -s "$work/browser.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/browser.txt" 2>/dev/null)" = "https://example.org/velko-e2e" ] \
  || fail "the external link started: $(cat "$work/browser.txt" 2>/dev/null)"
sleep 0.5
last_shown '^shown about.html ' || fail "the external link moved the pane"

# Leave through Project, Exit: velko.config remembers the pane.
focus
timeout 10 xdotool key --clearmodifiers alt+p
sleep 0.5
timeout 10 xdotool key --clearmodifiers x
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Project, Exit did not close the window"
grep -qx 'preview_shown=1' "$XDG_CONFIG_HOME/Velko/velko.config" || fail "velko.config: $(cat "$XDG_CONFIG_HOME/Velko/velko.config")"
grep -qE '^preview_width=[0-9]+$' "$XDG_CONFIG_HOME/Velko/velko.config" || fail "no preview_width kept"

# Started again, the pane is shown at once, as wide as velko.config remembers.
sed -i 's/^preview_width=.*/preview_width=420/' "$XDG_CONFIG_HOME/Velko/velko.config"
: > "$trace"
"$velko" > "$work/velko2.out" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --name "^Velko - Project: $project\$" | head -n1) \
  || fail "no window at the second start"
last_shown '^shown ' || fail "the pane was not shown at the second start"
width=$(field w)
[ "$width" -ge 380 ] && [ "$width" -le 440 ] || fail "the pane is $width wide, not the remembered 420"
focus
exit_through_menu
echo "e2e preview: all checks passed"
