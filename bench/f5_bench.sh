#!/usr/bin/env bash
# F5 in the real window beside `velko-cli generate`, on the same generated site, cold and warm,
# with the log pane off and with the pane and the debug file on. Prints medians and ratios.
#
#   bench/f5_bench.sh [BENCH_DIR]        (default BENCH_DIR: /tmp/velko-f5-bench)
#
# Runs itself under Xvfb. Cold: no Markdown caches and no output directory; warm: both present
# from the run before. Each round alternates the two programs; the clean-up is not timed. The
# window's time is Generate's run from the F5 action until the window is idle again (printed by
# build/app/bench/f5_window_bench, which also shows the window first, as the user sees it).
#
# Environment: PAGES=10000, RUNS=5, BUILD=build, MAKE_SITE=../shared/bench/make_site.py,
# SCREENSHOT=file.png (a picture of the window about 300 ms into a cold run).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
if [ -z "${VELKO_F5_INNER:-}" ]; then
  export VELKO_F5_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
B=$(mkdir -p "${1:-/tmp/velko-f5-bench}" && cd "${1:-/tmp/velko-f5-bench}" && pwd)
BUILD=${BUILD:-$REPO/build}
CLI=$BUILD/cli/velko-cli
WINDOW=$BUILD/app/bench/f5_window_bench
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
PAGES=${PAGES:-10000}
RUNS=${RUNS:-5}
for f in "$CLI" "$WINDOW"; do [ -x "$f" ] || { echo "f5_bench: $f is missing: build first" >&2; exit 1; }; done

site=$B/n$PAGES
[ -d "$site/velko" ] || python3 "$MAKE_SITE" --pages "$PAGES" --out "$site" --big-mb 0 >/dev/null
project=$site/velko
export XDG_CONFIG_HOME=$B/xdg LC_ALL=C.UTF-8 HOME=$B/home
mkdir -p "$XDG_CONFIG_HOME/Velko" "$HOME"
printf 'proj_dir=%s\n' "$project" > "$XDG_CONFIG_HOME/Velko/velko.config"

cold() { rm -rf "$project/website" "$project/velko_debug.log"; find "$project" -name '*_cached' -delete; }
set_debug() { sed -i "s/^write_debug_file=.*/write_debug_file=$1/" "$project/preferences.list"; }
now() { date +%s%N; }

# run NAME: one timed run, its seconds appended to $B/NAME.times
cli_run() {
  local t0 t1
  t0=$(now); "$CLI" generate "$project" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", (b - a) / 1e9}' >> "$B/$1.times"
}
window_run() {
  "$WINDOW" "$project" "${@:2}" 2>/dev/null | awk '/^generate/ {print $2}' >> "$B/$1.times"
}
median() { sort -n "$1" | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

rm -f "$B"/*.times
cold; "$CLI" generate "$project" >/dev/null  # a first run to fill the file cache
for _ in $(seq "$RUNS"); do
  for setting in off on; do
    if [ $setting = on ]; then set_debug 1; pane=--pane; else set_debug 0; pane=; fi
    cold; cli_run "cli-cold-$setting"
    cold; window_run "f5-cold-$setting" $pane
    cli_run "cli-warm-$setting"
    window_run "f5-warm-$setting" $pane
  done
done
set_debug 0
if [ -n "${SCREENSHOT:-}" ]; then cold; "$WINDOW" "$project" --screenshot "$SCREENSHOT" >/dev/null 2>&1; fi

printf '%-28s %10s %10s %8s\n' "$PAGES pages, medians of $RUNS" "velko-cli" "F5" "ratio"
for setting in off on; do
  for state in cold warm; do
    c=$(median "$B/cli-$state-$setting.times"); w=$(median "$B/f5-$state-$setting.times")
    label="$state, pane+debug file $setting"
    printf '%-28s %9.2fs %9.2fs %7.2fx\n' "$label" "$c" "$w" "$(awk -v w="$w" -v c="$c" 'BEGIN {print w / c}')"
  done
done
