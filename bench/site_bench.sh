#!/usr/bin/env bash
# Times `velko-cli generate` beside `hugo` on the same generated site, cold and warm, at 1,000 and
# 10,000 pages, and prints medians, ratios and peak memory.
#
#   bench/site_bench.sh [BENCH_DIR]            (default BENCH_DIR: /tmp/velko-bench)
#
# The sites come from the shared site maker (make_site.py: a Velko project and a Hugo site with
# the same pages, menu and bodies). Each round runs, in alternating order, Velko cold (no
# Markdown caches, no output directory), Velko warm (caches and output present) and Hugo (no
# cache, fresh output directory); the clean-up before a run is not timed. Wall time is taken
# around the process, peak memory from /usr/bin/time -v (maximum resident set size).
#
# Environment:
#   VELKO_CLI=path     the velko-cli to time (default: build/cli/velko-cli of this checkout;
#                      build it with -DCMAKE_BUILD_TYPE=RelWithDebInfo or Release)
#   MAKE_SITE=path     the site maker (default: ../shared/bench/make_site.py beside the checkout)
#   SIZES="1000 10000" page counts
#   RUNS=10 RUNS_10K=5 rounds per size (N=1000 / N=10000)
#   HUGO=hugo          the hugo binary (Debian package hugo)
#   BASELINE_CLI=path  another velko-cli (an earlier build) timed in the same rounds on a copy of
#                      the project, as velko-base-cold and velko-base-warm, for before/after figures
#
# Needs Debian's hugo and time packages (apt-get install hugo time), which scripts/install-deps.sh
# leaves out because no test uses them.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
B=$(mkdir -p "${1:-/tmp/velko-bench}" && cd "${1:-/tmp/velko-bench}" && pwd)
VELKO_CLI=${VELKO_CLI:-$REPO/build/cli/velko-cli}
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
SIZES=${SIZES:-"1000 10000"}
RUNS=${RUNS:-10}
RUNS_10K=${RUNS_10K:-5}
HUGO_BIN=${HUGO:-hugo}

for tool in "$HUGO_BIN" /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "site_bench: $tool is missing (apt-get install hugo time python3)" >&2; exit 1; }
done
[ -x "$VELKO_CLI" ] || { echo "site_bench: no velko-cli at $VELKO_CLI (set VELKO_CLI)" >&2; exit 1; }
VELKO_CLI=$(cd "$(dirname "$VELKO_CLI")" && pwd)/$(basename "$VELKO_CLI")
BASELINE_CLI=${BASELINE_CLI:-}
if [ -n "$BASELINE_CLI" ]; then
  [ -x "$BASELINE_CLI" ] || { echo "site_bench: no velko-cli at $BASELINE_CLI (BASELINE_CLI)" >&2; exit 1; }
  BASELINE_CLI=$(cd "$(dirname "$BASELINE_CLI")" && pwd)/$(basename "$BASELINE_CLI")
fi
[ -f "$MAKE_SITE" ] || { echo "site_bench: no site maker at $MAKE_SITE (set MAKE_SITE)" >&2; exit 1; }

RES=$B/site-bench-$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$RES"
OUT=$B/hugo-out
HUGO_CMD=("$HUGO_BIN" --quiet --noBuildLock --ignoreCache --cacheDir "$B/hugo-cache")

# Velko runs with no configuration of the user, a fixed clock and the C locale, from BENCH_DIR.
export XDG_CONFIG_HOME=$B/xdg-config LC_ALL=C SOURCE_DATE_EPOCH=1700000000

# measure NAME CMD...: one timed run; appends "wall_seconds peak_kib" to $RES/NAME.
measure() {
  local name=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -v -o "$RES/.time" "$@" >"$RES/.out" 2>"$RES/.err"; then
    echo "site_bench: $name failed:" >&2; tail -5 "$RES/.err" >&2; exit 1
  fi
  t1=$(date +%s%N)
  local kib
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$RES/.time")
  echo "$(( (t1 - t0) / 1000 ))e-6 $kib" >> "$RES/$name"
}

# Cold: no output directory, no Markdown caches and no kept state of an earlier run.
clean_velko() {
  rm -rf "$1/website" "$1/velko_generation.state" "$1/velko_generation.running"
  find "$1" -maxdepth 1 -name '*_cached' -delete
  sync
}
clean_hugo() { rm -rf "$OUT"; sync; }

for n in $SIZES; do
  D=$B/n$n
  if [ ! -f "$D/velko/project.velko" ] || [ ! -f "$D/hugo/config.toml" ]; then
    python3 "$MAKE_SITE" --pages "$n" --out "$D" --big-mb 0 >&2
  fi
  P=$D/velko
  if [ -n "$BASELINE_CLI" ]; then
    rm -rf "$D/velko-base"; cp -a "$P" "$D/velko-base"
  fi
  runs=$RUNS; [ "$n" -ge 10000 ] && runs=$RUNS_10K
  echo "== $n pages, $runs rounds" >&2
  # Warm-up (not timed): file system caches filled, both outputs checked once.
  clean_velko "$P"; (cd "$B" && "$VELKO_CLI" generate "$P" --quiet)
  pages=$(find "$P/website" -name '*.html' | wc -l)
  [ "$pages" -eq "$n" ] || { echo "site_bench: velko wrote $pages pages, expected $n" >&2; exit 1; }
  clean_hugo; "${HUGO_CMD[@]}" -s "$D/hugo" -d "$OUT"
  for ((i = 1; i <= runs; i++)); do
    # velko_pair NAME CLI PROJECT: a cold and a warm run.
    velko_pair() {
      clean_velko "$3"
      (cd "$B" && measure "$1-cold-$n" "$2" generate "$3" --quiet)
      (cd "$B" && measure "$1-warm-$n" "$2" generate "$3" --quiet)
    }
    # The baseline, when given, goes first in every other round, so neither build always
    # follows hugo.
    velko_round() {
      if [ -n "$BASELINE_CLI" ] && (( i / 2 % 2 )); then
        velko_pair velko-base "$BASELINE_CLI" "$D/velko-base"
      fi
      velko_pair velko "$VELKO_CLI" "$P"
      if [ -n "$BASELINE_CLI" ] && (( i / 2 % 2 == 0 )); then
        velko_pair velko-base "$BASELINE_CLI" "$D/velko-base"
      fi
    }
    hugo_round() { clean_hugo; measure "hugo-$n" "${HUGO_CMD[@]}" -s "$D/hugo" -d "$OUT"; }
    if (( i % 2 )); then velko_round; hugo_round; else hugo_round; velko_round; fi
    echo "   round $i/$runs done" >&2
  done
  clean_velko "$P"; clean_hugo
done

python3 - "$RES" $SIZES <<'PY'
import os, statistics, sys
res, sizes = sys.argv[1], sys.argv[2:]
def load(name):
    rows = [l.split() for l in open(os.path.join(res, name))]
    return [float(w) for w, _ in rows], [int(k) / 1024 for _, k in rows]
print("site bench, results in", res, "| nproc", os.cpu_count())
print()
print("| pages | command | runs | median wall s | min-max wall s | median peak MiB |")
print("|---|---|---|---|---|---|")
summary = []
for n in sizes:
    med = {}
    for cmd in ("velko-cold", "velko-warm", "velko-base-cold", "velko-base-warm", "hugo"):
        if not os.path.exists(os.path.join(res, "%s-%s" % (cmd, n))):
            continue
        wall, mem = load("%s-%s" % (cmd, n))
        med[cmd] = (statistics.median(wall), statistics.median(mem))
        print("| %s | %s | %d | %.3f | %.3f-%.3f | %.0f |" % (
            n, cmd, len(wall), med[cmd][0], min(wall), max(wall), med[cmd][1]))
    summary.append((n, med))
print()
for n, med in summary:
    cold, warm, hugo = med["velko-cold"], med["velko-warm"], med["hugo"]
    print("%s pages: velko cold / hugo = %.2f (target <= 0.50: %s); warm / cold = %.2f; "
          "peak memory velko %.0f MiB vs hugo %.0f MiB (%s)" % (
              n, cold[0] / hugo[0], "met" if cold[0] <= 0.5 * hugo[0] else "NOT met",
              warm[0] / cold[0], max(cold[1], warm[1]), hugo[1],
              "below" if max(cold[1], warm[1]) < hugo[1] else "NOT below"))
    if "velko-base-cold" in med:
        print("%s pages: velko / baseline: cold %.2f, warm %.2f" % (
            n, cold[0] / med["velko-base-cold"][0], warm[0] / med["velko-base-warm"][0]))
PY
