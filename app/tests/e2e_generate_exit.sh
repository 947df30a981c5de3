#!/usr/bin/env bash
# End-to-end run of the real workbench under Xvfb: start in a project, press F5, run a user
# command with Shift+F2, insert, open, rename, move and delete a node in the tree, open a Latin-1
# page from the tree, type into it and save it, find and replace in it through the Find and
# Replace dialogs and the replace list, save it again, type a letter into the tree's open context
# menu, change to a project whose tree cannot be read and
# press Ctrl+S there, leave through Project → Exit; then check the pages, the saved bytes, that
# nothing was written into the broken project, and velko.config.
# Usage: e2e_generate_exit.sh path/to/velko   (runs itself again inside xvfb-run)
# With VELKO_SCREENSHOT=file.png the window is photographed before it closes, with
# VELKO_FAIL_SHOT=file.png the screen when a check fails.
set -euo pipefail

velko=$(readlink -f "$1")
. "$(dirname "$0")/e2e_common.sh"
e2e_setup 1400x900 "$0" "$velko"

project="$work/site"
mkdir -p "$project"
printf 'velko.template\nindex.source\n\tabout.source\nlatin.html\n' > "$project/project.velko"
printf 'caf\xe9 cr\rline\r\n' > "$project/latin.html"
# A user command (Shift+F2) whose program records its working directory and arguments.
recorder="$work/bin/record.sh"
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$PWD" "$*" > "%s/recorded.txt"\n' "$work" > "$recorder"
chmod +x "$recorder"
printf 'ext_command1=Record:%s *dir**file* *selectedashtml*\nwrite_debug_file=1\n' "$recorder" \
  > "$project/preferences.list"
broken="$work/broken"
mkdir -p "$broken"
printf 'index.source\n\t\t\tdeep.source\n' > "$broken/project.velko"
printf 'broken page\n' > "$broken/index.source"
printf '<html>\n<head><title>*pagename*</title></head>\n<body>\n<!-- content -->\n</body>\n</html>\n' > "$project/velko.template"
printf '*pagename*=Home\n<!-- end of the header -->\n<!-- MarkDown -->\n#Welcome\n' > "$project/index.source"
printf '*pagename*=About\n<!-- end of the header -->\n<p>About us</p>\n' > "$project/about.source"

fail() { echo "FAIL: $*"; [ -n "${VELKO_FAIL_SHOT:-}" ] && import -window root "$VELKO_FAIL_SHOT"; [ -f "$work/velko.out" ] && cat "$work/velko.out"; exit 1; }

cd "$project"
"$velko" > "$work/velko.out" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --name "^Velko - Project: $project\$" | head -n1) || fail "no window"
# No window manager runs under Xvfb: give the window the keyboard focus directly. Keys go to the
# focused window as real key events (one F5 only: a second one while Generate runs is refused).
timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || timeout 10 xdotool windowfocus "$window"
sleep 1
# On a loaded machine the first key can arrive before the window has taken the focus: press F5
# again only when nothing was generated after a while.
for _ in 1 2 3; do
  timeout 10 xdotool key --clearmodifiers F5
  for _ in $(seq 1 75); do
    [ -f "$project/website/about.html" ] && break 2
    sleep 0.2
  done
  timeout 10 xdotool windowfocus "$window" || true
done
sleep 0.5
[ -f "$project/website/index.html" ] || fail "index.html not generated"
[ -f "$project/website/about.html" ] || fail "about.html not generated"
grep -q '<h1' "$project/website/index.html" || fail "index.html has no converted heading"
grep -q '<p>About us</p>' "$project/website/about.html" || fail "about.html lacks its body"

if [ -n "${VELKO_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  import -window root "$VELKO_SCREENSHOT" || true
fi

# Shift+F2 runs the user command with its placeholders expanded.
timeout 10 xdotool key --clearmodifiers shift+F2
for _ in $(seq 1 25); do [ -s "$work/recorded.txt" ] && break; sleep 0.2; done
[ "$(cat "$work/recorded.txt" 2>/dev/null)" = "$project|$project/velko.template velko.html" ] \
  || fail "the user command recorded: $(cat "$work/recorded.txt" 2>/dev/null)"


# waits until project.velko holds (or, with !, lacks) the node text $1 at the place given by $2
# (a grep pattern over the file with CR removed, one node per line)
tree_has() {
  for _ in $(seq 1 25); do
    tr -d '\r' < "$project/project.velko" | grep -qx "$1" && return 0
    sleep 0.2
  done
  return 1
}
tree_lacks() {
  for _ in $(seq 1 25); do
    tr -d '\r' < "$project/project.velko" | grep -qx "$1" || return 0
    sleep 0.2
  done
  return 1
}

# The tree: E and Enter in the chooser insert "new.source" as the last top-level node; End and
# Enter open it (its default text, not saved yet); F2, a new name typed with a leading blank and
# Enter rename the node (the blank dropped) after saving the page, so its text goes along; Q moves
# it up, above latin.html.
timeout 10 xdotool key --clearmodifiers F3 e
sleep 1
timeout 10 xdotool key --clearmodifiers Return
focus
tree_has "new.source" || fail "E did not insert new.source: $(cat "$project/project.velko")"
timeout 10 xdotool key --clearmodifiers F3 End Return
sleep 0.5
[ -e "$project/new.source" ] && fail "new.source was written before a save"
timeout 10 xdotool key --clearmodifiers F3 F2
sleep 0.5
timeout 10 xdotool key --clearmodifiers ctrl+a
timeout 10 xdotool type --delay 30 ' renamed.source'
timeout 10 xdotool key --clearmodifiers Return
tree_has "renamed.source" || fail "F2 did not rename: $(cat "$project/project.velko")"
[ -f "$project/renamed.source" ] && [ ! -e "$project/new.source" ] || fail "the file was not renamed"
grep -q 'pagename' "$project/renamed.source" || fail "the page's text did not go with the rename"
timeout 10 xdotool key --clearmodifiers q
for _ in $(seq 1 25); do
  [ "$(tr -d '\r' < "$project/project.velko" | tail -n 2 | head -n 1)" = "renamed.source" ] && break
  sleep 0.2
done
[ "$(tr -d '\r' < "$project/project.velko" | tail -n 2 | head -n 1)" = "renamed.source" ] \
  || fail "Q did not move renamed.source up: $(cat "$project/project.velko")"

# The Latin-1 page: F3 gives the tree the focus, End selects the last node, Enter opens it in the
# editor; "x" typed at its start and Ctrl+S save it. Alt+L first switches the log pane on (and
# takes the focus to its check box, which Enter in the tree gives back to the editor).
timeout 10 xdotool key --clearmodifiers alt+l
sleep 0.3
timeout 10 xdotool key --clearmodifiers F3 End Return
sleep 0.5
timeout 10 xdotool type --delay 50 x
timeout 10 xdotool key --clearmodifiers ctrl+s
# waits until the file $1 holds the bytes that printf makes of $2; their hex dump is in $got
file_bytes_are() {
  local expected
  expected=$(printf "$2" | od -An -tx1 | tr -d ' \n')
  for _ in $(seq 1 25); do
    got=$(od -An -tx1 "$1" | tr -d ' \n')
    [ "$got" = "$expected" ] && return 0
    sleep 0.2
  done
  return 1
}
file_bytes_are "$project/latin.html" 'xcaf\xe9 cr\nline\n' || fail "latin.html saved as $got"

# The editor commands on latin.html, with the log pane on so that velko_debug.log follows it. Ctrl+F, "line" and Enter find the word; Esc closes the dialog.
debug_log="$project/velko_debug.log"
logged() { file_has_line "$debug_log" "$1"; }
dialog_focus() {
  local dialog
  dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) || fail "no $1 dialog"
  timeout 10 xdotool windowfocus --sync "$dialog" 2>/dev/null || timeout 10 xdotool windowfocus "$dialog" || true
  sleep 0.3
}
timeout 10 xdotool key --clearmodifiers ctrl+f
dialog_focus Search
timeout 10 xdotool type --delay 30 line
timeout 10 xdotool key --clearmodifiers Return
logged "E: … found and highlighted" || fail "Ctrl+F did not find: $(tail -n 3 "$debug_log" 2>/dev/null)"
timeout 10 xdotool key --clearmodifiers Escape
sleep 0.5
focus
# Ctrl+H: the Replace dialog by the keyboard alone: the find text, Alt+P to the replacement,
# Alt+L for "Replace all".
timeout 10 xdotool key --clearmodifiers ctrl+h
dialog_focus Replace
timeout 10 xdotool type --delay 30 line
timeout 10 xdotool key --clearmodifiers alt+p
timeout 10 xdotool type --delay 30 LINE
timeout 10 xdotool key --clearmodifiers alt+l
logged "E: … replaced and highlighted" || fail "the Replace dialog did not replace: $(tail -n 3 "$debug_log")"
timeout 10 xdotool key --clearmodifiers Escape
sleep 0.5
focus
# The replace list: a click on the strip's first button (sbEditorMore, at 310,40 of the window
# in its start-up geometry) unfolds it, Alt+R goes to the list, Ctrl+Enter runs it from the caret
# (Ctrl+Home put it at the start); Ctrl+S saves the page.
timeout 10 xdotool key --clearmodifiers ctrl+Home
timeout 10 xdotool mousemove --window "$window" 310 40 click 1
sleep 0.5
timeout 10 xdotool key --clearmodifiers alt+r
timeout 10 xdotool type --delay 30 'cr=CR'
timeout 10 xdotool key --clearmodifiers ctrl+Return
logged "E: Replaceentry: cr=CR" || fail "the replace list did not run: $(tail -n 3 "$debug_log")"
timeout 10 xdotool key --clearmodifiers ctrl+s
file_bytes_are "$project/latin.html" 'xcaf\xe9 CR\nLINE\n' \
  || fail "after find and replace latin.html is $got; log: $(tail -n 12 "$debug_log")"

# The tree's context menu opened from the keyboard over latin.html: "x" there chooses "E&xpand"
# (nothing is logged or saved) and closes the menu; the tree's own X (Move to child) must not
# run meanwhile. With the menu closed, X is the tree's Move to child again, and Y moves latin.html
# back to the top level, before renamed.source.
tree_before=$(cat "$project/project.velko")
timeout 10 xdotool key --clearmodifiers F3 End Menu
sleep 0.7
timeout 10 xdotool key --clearmodifiers x
sleep 0.7
[ "$(cat "$project/project.velko")" = "$tree_before" ] \
  || fail "x in the open context menu changed the tree: $(cat "$project/project.velko")"
grep -q "moved to childs" "$debug_log" && fail "x in the open context menu ran Move to child"
timeout 10 xdotool key --clearmodifiers F3 End x
logged "P: latin.html moved to childs" || fail "X in the tree did not move: $(tail -n 3 "$debug_log")"
timeout 10 xdotool key --clearmodifiers F3 y
logged "P: latin.html moved to parents" || fail "Y in the tree did not move back: $(tail -n 3 "$debug_log")"
focus

# D on renamed.source (no longer the open page), answered Yes twice: the node goes and its file
# goes to the trash.
timeout 10 xdotool key --clearmodifiers F3 End d
sleep 1
timeout 10 xdotool key --clearmodifiers y
sleep 1
timeout 10 xdotool key --clearmodifiers y
sleep 1
focus
tree_lacks "renamed.source" || fail "D did not delete the node: $(cat "$project/project.velko")"
[ ! -e "$project/renamed.source" ] || fail "renamed.source is still in the project"
[ -f "$HOME/.local/share/Trash/files/renamed.source" ] || fail "renamed.source is not in the trash"

# Project → Change to the broken project: its tree stops opening with an error, which Enter
# closes; Ctrl+S afterwards must write nothing into that project.
timeout 10 xdotool key --clearmodifiers ctrl+o
sleep 1.5
timeout 10 xdotool type --delay 20 "$broken"
timeout 10 xdotool key --clearmodifiers Return
sleep 1.5
timeout 10 xdotool key --clearmodifiers Return  # the error box about the too-deep line
sleep 0.5
focus
# A click into the editor, a key typed there, then Ctrl+S.
timeout 10 xdotool mousemove --window "$window" 600 300 click 1
sleep 0.3
timeout 10 xdotool type --delay 50 y
timeout 10 xdotool key --clearmodifiers ctrl+s
sleep 0.5
[ "$(cat "$broken/index.source")" = "broken page" ] || fail "the broken project's page was overwritten"
[ "$(ls "$broken" | tr '\n' ' ')" = "index.source project.velko " ] \
  || fail "files were written into the broken project: $(ls "$broken")"
[ -n "$(xdotool search --name "^Velko - Project: $broken\$" 2>/dev/null)" ] \
  || fail "the window does not name the broken project"

# Project → Exit through the menu's mnemonics.
exit_through_menu

config="$XDG_CONFIG_HOME/Velko/velko.config"
expected=$(printf 'proj_dir=%s\napp_internet=firefox\napp_editor=mousepad\napp_explorer=thunar' "$broken")
[ "$(cat "$config")" = "$expected" ] || fail "velko.config is: $(cat "$config")"
[ -f "$project/position.list" ] || fail "position.list not written"
echo "1 passed, 0 failed"
