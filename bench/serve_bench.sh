#!/usr/bin/env bash
# Times `velko-cli serve` from a save to the served page: on the generated 1,000- and 10,000-page
# sites, the server runs (warm: the first generation has made the Markdown caches), one page
# source is rewritten with a new text, and the clock runs until a GET of that page returns the
# new text. Prints every round and the median per size.
#
#   bench/serve_bench.sh [BENCH_DIR]            (default BENCH_DIR: /tmp/velko-serve-bench)
#
# Environment:
#   VELKO_CLI=path     the velko-cli to time (default: build/cli/velko-cli of this checkout;
#                      build it with -DCMAKE_BUILD_TYPE=RelWithDebInfo or Release)
#   MAKE_SITE=path     the site maker (default: ../shared/bench/make_site.py beside the checkout)
#   SIZES="1000 10000" page counts
#   RUNS=9             saves per size
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
B=$(mkdir -p "${1:-/tmp/velko-serve-bench}" && cd "${1:-/tmp/velko-serve-bench}" && pwd)
VELKO_CLI=${VELKO_CLI:-$REPO/build/cli/velko-cli}
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
SIZES=${SIZES:-"1000 10000"}
RUNS=${RUNS:-9}

command -v python3 >/dev/null || { echo "serve_bench: python3 is missing" >&2; exit 1; }
[ -x "$VELKO_CLI" ] || { echo "serve_bench: no velko-cli at $VELKO_CLI (set VELKO_CLI)" >&2; exit 1; }
[ -f "$MAKE_SITE" ] || { echo "serve_bench: no site maker at $MAKE_SITE (set MAKE_SITE)" >&2; exit 1; }

SERVER_PID=""
stop_server() {
  if [ -n "$SERVER_PID" ]; then
    kill -INT "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
}
trap stop_server EXIT

echo "serve_bench: $VELKO_CLI, $(nproc) cores, median of $RUNS saves"
for n in $SIZES; do
  site="$B/site-$n"
  rm -rf "$site"
  python3 "$MAKE_SITE" --pages "$n" --out "$site" >/dev/null
  project="$site/velko"
  # The page to save: the last page of the tree, a leaf deep in it.
  page=$(grep '\.source$' "$project/project.velko" | tail -n 1 | tr -d '\t\r')

  "$VELKO_CLI" serve "$project" --port 0 --quiet >"$site/serve.out" 2>"$site/serve.err" &
  SERVER_PID=$!
  port=""
  for _ in $(seq 1 600); do
    port=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$site/serve.out" 2>/dev/null | grep -o '[0-9]*/$' | tr -d / || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "serve_bench: the server did not start" >&2; cat "$site/serve.err" >&2; exit 1; }

  python3 - "$project" "$page" "$port" "$RUNS" "$n" <<'PY'
import json, os, statistics, sys, time, urllib.request

project, page, port, runs, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
base = "http://127.0.0.1:%d" % port
source_path = os.path.join(project, page)
url = base + "/" + page[: -len(".source")] + ".html"
original = open(source_path, "rb").read()

def get(path_or_url):
    with urllib.request.urlopen(path_or_url if path_or_url.startswith("http") else base + path_or_url,
                                timeout=60) as r:
        return r.read()

def state():
    return json.loads(get("/__velko/generation"))

# Wait for the first (cold) generation to finish.
deadline = time.time() + 600
while state()["generation"] < 1 or state()["running"]:
    if time.time() > deadline:
        sys.exit("serve_bench: the first generation did not finish")
    time.sleep(0.05)

times = []
for i in range(runs):
    marker = b"serve-bench-%d-%d" % (os.getpid(), i)
    start = time.perf_counter()
    tmp = source_path + ".bench-tmp"
    with open(tmp, "wb") as f:  # saved as editors do: a new file renamed over the old one
        f.write(original + b"\n" + marker + b"\n")
    os.rename(tmp, source_path)
    while marker not in get(url):
        time.sleep(0.002)
    elapsed = time.perf_counter() - start
    times.append(elapsed)
    print("  %6s pages  save %d: %4.0f ms" % (n, i + 1, elapsed * 1000))
    # Let the run settle before the next save.
    while state()["running"]:
        time.sleep(0.01)
    time.sleep(0.3)
with open(source_path, "wb") as f:
    f.write(original)
print("%6s pages: save to served page, median %.0f ms (min %.0f, max %.0f)" %
      (n, statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))
PY
  stop_server
done
