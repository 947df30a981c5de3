#!/usr/bin/env bash
# `velko-cli check` on the generated bench site: wall-clock and CPU time per run, and the median.
#
#   bench/check_bench.sh [BENCH_DIR]        (default BENCH_DIR: /tmp/velko-check-bench)
#
# The site is made with the shared bench generator and generated once with velko-cli; then the
# check runs RUNS times with warm file caches (as right after a generate). CPU time (user + system)
# is printed beside the wall-clock time because on a machine shared with other work the wall clock
# also counts the time spent waiting for a core.
#
# Environment: PAGES=10000, RUNS=7, BUILD=build, MAKE_SITE=../shared/bench/make_site.py.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
B=$(mkdir -p "${1:-/tmp/velko-check-bench}" && cd "${1:-/tmp/velko-check-bench}" && pwd)
BUILD=${BUILD:-$REPO/build}
CLI=$BUILD/cli/velko-cli
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
PAGES=${PAGES:-10000}
RUNS=${RUNS:-7}
[ -x "$CLI" ] || { echo "check_bench: $CLI is missing: build first" >&2; exit 1; }

site=$B/n$PAGES
[ -d "$site/velko" ] || python3 "$MAKE_SITE" --pages "$PAGES" --out "$site" --big-mb 0 >/dev/null
project=$site/velko
export XDG_CONFIG_HOME=$B/xdg HOME=$B/home LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
[ -f "$project/website/index.html" ] || "$CLI" generate "$project" --quiet

"$CLI" check "$project" >/dev/null  # warms the file cache
walls=()
cpus=()
for _ in $(seq "$RUNS"); do
  out=$( { /usr/bin/time -f "%e %U %S" "$CLI" check "$project" >"$B/report.txt"; } 2>&1 )
  read -r wall user sys <<<"$out"
  walls+=("$wall")
  cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "check_bench: $(tail -n 1 "$B/report.txt")"
echo "check_bench: $(du -sm "$project/website" | cut -f1) MB in $project/website, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo "check_bench: wall s per run: ${walls[*]}  median $(median "${walls[@]}")"
echo "check_bench: cpu s per run:  ${cpus[*]}  median $(median "${cpus[@]}")"
