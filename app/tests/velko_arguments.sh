#!/usr/bin/env bash
# The real program's command line without a window: --help and --version print and exit 0 (the
# version is velko-cli's), a wrong option exits 2, and without a display velko says so in one
# line and exits 1 instead of aborting.
# Usage: velko_arguments.sh path/to/velko path/to/velko-cli
set -uo pipefail

velko=$1
cli=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

# run NAME ARGS...: stdout, stderr and the exit status of velko under the environment in $run_env
run() {
  local name=$1
  shift
  env "${run_env[@]}" timeout 60 "$velko" "$@" > "$work/$name.out" 2> "$work/$name.err"
  echo $? > "$work/$name.rc"
}
no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# --help and --version need no display at all.
run_env=("${no_display[@]}")
run help --help
[ "$(cat "$work/help.rc")" = 0 ] || fail "--help exited $(cat "$work/help.rc")"
head -n 1 "$work/help.out" | grep -qx 'Usage: velko \[DIR\]' || fail "--help printed: $(cat "$work/help.out")"
[ ! -s "$work/help.err" ] || fail "--help wrote to stderr: $(cat "$work/help.err")"
run version --version
[ "$(cat "$work/version.rc")" = 0 ] || fail "--version exited $(cat "$work/version.rc")"
cli_version=$("$cli" --version | awk '{print $NF}')
[ "$(cat "$work/version.out")" = "velko $cli_version" ] \
  || fail "--version printed '$(cat "$work/version.out")', velko-cli says $cli_version"
[ ! -e "$XDG_CONFIG_HOME/Velko" ] || fail "--version made the configuration directory"

# No display: one line, exit 1, none of the toolkit's advice.
run nodisplay
[ "$(cat "$work/nodisplay.rc")" = 1 ] || fail "without a display velko exited $(cat "$work/nodisplay.rc")"
[ "$(wc -l < "$work/nodisplay.err")" = 1 ] && grep -q '^velko: no display' "$work/nodisplay.err" \
  || fail "without a display stderr was: $(cat "$work/nodisplay.err")"
# A display that is named but not there: the toolkit's failure becomes one line too.
run_env=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97)
run deaddisplay
[ "$(cat "$work/deaddisplay.rc")" = 1 ] || fail "with a dead display velko exited $(cat "$work/deaddisplay.rc")"
grep -q '^velko: cannot open the window: ' "$work/deaddisplay.err" && ! grep -qi reinstall "$work/deaddisplay.err" \
  || fail "with a dead display stderr was: $(cat "$work/deaddisplay.err")"

# Wrong usage and a directory that is not there, with a platform that needs no display.
run_env=(-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work")
run bogus --bogus
[ "$(cat "$work/bogus.rc")" = 2 ] && grep -qx "velko: unknown option '--bogus' (see velko --help)" "$work/bogus.err" \
  || fail "--bogus: $(cat "$work/bogus.rc") $(cat "$work/bogus.err")"
run missing "$work/missing"
[ "$(cat "$work/missing.rc")" = 1 ] && grep -q "^velko: cannot open '$work/missing'" "$work/missing.err" \
  || fail "a missing DIR: $(cat "$work/missing.rc") $(cat "$work/missing.err")"

[ "$failures" = 0 ] || exit 1
echo "velko arguments: all passed"
