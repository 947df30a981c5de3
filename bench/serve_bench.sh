#!/usr/bin/env bash
# Times `velko-cli serve` beside `hugo server` from a save to the served page: on the generated
# 1,000-, 10,000- and 100,000-page sites (the same pages for both), each server runs (warm: its
# first build is done), the source of one page (the last leaf of the tree) is rewritten with a
# new text, and the clock runs until a GET of that page returns the new text. Prints every round, and a table
# of the medians per size at the end.
#
#   bench/serve_bench.sh [BENCH_DIR]            (default BENCH_DIR: /tmp/velko-serve-bench)
#
# Environment:
#   VELKO_CLI=path     the velko-cli to time (default: build/cli/velko-cli of this checkout;
#                      build it with -DCMAKE_BUILD_TYPE=RelWithDebInfo or Release)
#   MAKE_SITE=path     the site maker (default: ../shared/bench/make_site.py beside the checkout)
#   SIZES="1000 10000 100000" page counts (the 100,000-page site takes some minutes to make
#                      and to build first, for each server)
#   RUNS=9             saves per size
#   HUGO=hugo          the hugo binary (Debian package hugo); HUGO= (empty) skips it
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
B=$(mkdir -p "${1:-/tmp/velko-serve-bench}" && cd "${1:-/tmp/velko-serve-bench}" && pwd)
VELKO_CLI=${VELKO_CLI:-$REPO/build/cli/velko-cli}
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
SIZES=${SIZES:-"1000 10000 100000"}
RUNS=${RUNS:-9}
HUGO_BIN=${HUGO-hugo}
if [ -n "$HUGO_BIN" ] && ! command -v "$HUGO_BIN" >/dev/null; then
  echo "serve_bench: $HUGO_BIN is missing (apt-get install hugo), timing Velko only" >&2
  HUGO_BIN=""
fi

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

# The timing loop, shared by both servers: save_and_wait.py SOURCE URL RUNS LABEL N READY
# (READY: a URL that answers once the first build is done, "velko" for Velko's generation state).
TIMER=$B/save_and_wait.py
cat >"$TIMER" <<'PY'
import json, os, statistics, sys, time, urllib.error, urllib.request

source_path, url, runs, label, n, ready = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
base = url[: url.index("/", len("http://"))]
original = open(source_path, "rb").read()

def get(u):
    with urllib.request.urlopen(u, timeout=60) as r:
        return r.read()

def velko_state():
    return json.loads(get(base + "/__velko/generation"))

def settled():
    if ready == "velko":
        state = velko_state()
        return state["generation"] >= 1 and not state["running"]
    try:
        get(url)
        return True
    except (urllib.error.URLError, ConnectionError):
        return False

deadline = time.time() + 900
while not settled():
    if time.time() > deadline:
        sys.exit("serve_bench: the first build of %s did not finish" % label)
    time.sleep(0.05)

times = []
for i in range(runs):
    marker = b"serve-bench-%d-%d" % (os.getpid(), i)
    start = time.perf_counter()
    tmp = source_path + ".bench-tmp"
    with open(tmp, "wb") as f:  # saved as editors do: a new file renamed over the old one
        f.write(original + b"\n" + marker + b"\n")
    os.rename(tmp, source_path)
    while True:
        try:
            if marker in get(url):
                break
        except (urllib.error.URLError, ConnectionError):
            pass
        time.sleep(0.002)
    elapsed = time.perf_counter() - start
    times.append(elapsed)
    print("  %-5s %6s pages  save %d: %5.0f ms" % (label, n, i + 1, elapsed * 1000))
    # Let the build settle before the next save.
    while ready == "velko" and velko_state()["running"]:
        time.sleep(0.01)
    time.sleep(0.3)
with open(source_path, "wb") as f:
    f.write(original)
print("%-5s %6s pages: save to served page, median %.0f ms (min %.0f, max %.0f)" %
      (label, n, statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))
with open(os.environ["BENCH_SUMMARY"], "a") as f:
    f.write("%s %s %.0f\n" % (label, n, statistics.median(times) * 1000))
PY

# The port a server printed into FILE as http://127.0.0.1:PORT/ ("" when none came in 30 s).
wait_port() {
  local port=""
  for _ in $(seq 1 600); do
    port=$(grep -ao 'http://127\.0\.0\.1:[0-9]*/' "$1" 2>/dev/null | head -n 1 | grep -o '[0-9]*/$' | tr -d / || true)
    [ -n "$port" ] && break
    sleep 0.05
  done
  echo "$port"
}

export BENCH_SUMMARY=$B/summary.txt
: >"$BENCH_SUMMARY"
echo "serve_bench: $VELKO_CLI${HUGO_BIN:+ beside $($HUGO_BIN version | cut -d' ' -f1-2)}, $(nproc) cores, median of $RUNS saves"
for n in $SIZES; do
  site="$B/site-$n"
  rm -rf "$site"
  python3 "$MAKE_SITE" --pages "$n" --out "$site" >/dev/null
  project="$site/velko"
  # The page to save: the last page of the tree, a leaf deep in it.
  page=$(grep '\.source$' "$project/project.velko" | tail -n 1 | tr -d '\t\r')
  name=${page%.source}

  "$VELKO_CLI" serve "$project" --port 0 --quiet >"$site/serve.out" 2>"$site/serve.err" &
  SERVER_PID=$!
  port=$(wait_port "$site/serve.out")
  [ -n "$port" ] || { echo "serve_bench: velko-cli serve did not start" >&2; cat "$site/serve.err" >&2; exit 1; }
  python3 "$TIMER" "$project/$page" "http://127.0.0.1:$port/$name.html" "$RUNS" velko "$n" velko
  stop_server

  if [ -n "$HUGO_BIN" ]; then
    # The same page in the Hugo site; uglyURLs: content/a/b.md is served as /a/b.html.
    md=$(cd "$site/hugo/content" && find . -name "$name.md" | head -n 1)
    md=${md#./}
    # hugo server prints no port it chose itself: a free one is picked here.
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    (cd "$site/hugo" && exec "$HUGO_BIN" server --bind 127.0.0.1 --port "$port" --noBuildLock \
       >"$site/hugo.out" 2>"$site/hugo.err") &
    SERVER_PID=$!
    python3 "$TIMER" "$site/hugo/content/$md" "http://127.0.0.1:$port/${md%.md}.html" "$RUNS" hugo "$n" url
    stop_server
  fi
done

echo
echo "save to served page, median ms ($(nproc) cores)"
printf "%8s %8s %8s\n" pages velko hugo
for n in $SIZES; do
  v=$(awk -v n="$n" '$1 == "velko" && $2 == n {print $3}' "$BENCH_SUMMARY")
  h=$(awk -v n="$n" '$1 == "hugo" && $2 == n {print $3}' "$BENCH_SUMMARY")
  printf "%8s %8s %8s\n" "$n" "${v:--}" "${h:--}"
done
