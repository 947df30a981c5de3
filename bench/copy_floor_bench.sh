#!/usr/bin/env bash
# Times a cold `velko-cli generate` against the copy floor: a warm `cp -r` of the very output the
# run wrote. Each round generates with no output directory, no Markdown caches and no kept state,
# then copies the output once untimed (so its files are in the page cache) and once timed; before
# each timed step the dirty pages of the earlier steps are written out (sync), so neither step
# pays for the other's writeback. Prints every round (seconds, peak memory, ratio) and the medians.
#
#   bench/copy_floor_bench.sh [BENCH_DIR]      (default BENCH_DIR: /tmp/velko-copy-bench)
#
# Environment:
#   VELKO_CLI=path      the velko-cli to time (default: build/cli/velko-cli of this checkout)
#   MAKE_SITE=path      the site maker (default: ../shared/bench/make_site.py beside the checkout)
#   SIZES="10000"       page counts
#   RUNS=5              rounds per size
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-/tmp/velko-copy-bench}
CLI=${VELKO_CLI:-$ROOT/build/cli/velko-cli}
MAKE_SITE=${MAKE_SITE:-$ROOT/../shared/bench/make_site.py}
SIZES=${SIZES:-10000}
RUNS=${RUNS:-5}
[ -x "$CLI" ] || { echo "copy_floor_bench: no velko-cli at $CLI (build it first)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "copy_floor_bench: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
mkdir -p "$B"

seconds() { python3 -c "import sys; print(f'{(int(sys.argv[2]) - int(sys.argv[1])) / 1e9:.3f}')" "$1" "$2"; }
median() { python3 -c "import statistics, sys; print(f'{statistics.median(map(float, sys.argv[1:])):.3f}')" "$@"; }

for n in $SIZES; do
  site=$B/n$n
  [ -d "$site/velko" ] || python3 "$MAKE_SITE" --pages "$n" --out "$site" >/dev/null
  p=$site/velko
  copy=$site/copy
  gens=() copies=() ratios=()
  for run in $(seq "$RUNS"); do
    rm -rf "$p/website" "$p/velko_generation.state" "$p/velko_generation.running" "$copy"
    find "$p" -maxdepth 1 -name '*_cached' -delete
    sync
    t0=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$B/.mem" "$CLI" generate --quiet "$p"
    t1=$(date +%s%N)
    cp -r "$p/website" "$copy"
    rm -rf "$copy"
    sync
    t2=$(date +%s%N)
    cp -r "$p/website" "$copy"
    t3=$(date +%s%N)
    g=$(seconds "$t0" "$t1") c=$(seconds "$t2" "$t3")
    r=$(python3 -c "print(f'{$g / $c:.2f}')")
    gens+=("$g") copies+=("$c") ratios+=("$r")
    echo "$n pages  round $run: generate cold ${g} s ($(cat "$B/.mem") KB peak)  cp -r warm ${c} s  ratio ${r}"
  done
  rm -rf "$copy"
  echo "$n pages: median generate $(median "${gens[@]}") s, cp -r $(median "${copies[@]}") s, ratio $(median "${ratios[@]}")"
done
