#!/usr/bin/env bash
# The HTTP side of `velko-cli serve` side by side with `hugo server`, on the same generated site
# and in the same run: keep-alive and new-connection throughput (ab), a 6 MB file, a 21 KB page
# with a browser's Accept-Encoding, ten tabs in headless Chromium, a GET's latency among 200
# open reload sockets and 50 slow clients, 1,000 new connections a second for 20 s, and idle
# CPU and memory at 10,000 pages. Prints one table. Everything runs on loopback, in bounded loops.
#
#   bench/serve_http_bench.sh [BENCH_DIR]            (default BENCH_DIR: /tmp/velko-http-bench)
#
# Environment:
#   VELKO_CLI=path     the velko-cli to measure (default: build/cli/velko-cli of this checkout,
#                      built with -DCMAKE_BUILD_TYPE=RelWithDebInfo or Release)
#   MAKE_SITE=path     the site maker (default: ../shared/bench/make_site.py beside the checkout)
#   PAGES=1000         pages of the site for everything but the idle figures
#   IDLE_PAGES=10000   pages of the site for the idle figures
#   REQUESTS=20000     requests per ab run
#
# Needs python3, hugo and ab (apache2-utils); the Chromium rows need chromium and are left out
# without it.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/.." && pwd)
B=$(mkdir -p "${1:-/tmp/velko-http-bench}" && cd "${1:-/tmp/velko-http-bench}" && pwd)
VELKO_CLI=${VELKO_CLI:-$REPO/build/cli/velko-cli}
MAKE_SITE=${MAKE_SITE:-$REPO/../shared/bench/make_site.py}
PAGES=${PAGES:-1000}
IDLE_PAGES=${IDLE_PAGES:-10000}
REQUESTS=${REQUESTS:-20000}

for tool in python3 hugo ab; do
  command -v "$tool" >/dev/null || { echo "serve_http_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$VELKO_CLI" ] || { echo "serve_http_bench: no velko-cli at $VELKO_CLI (set VELKO_CLI)" >&2; exit 1; }
[ -f "$MAKE_SITE" ] || { echo "serve_http_bench: no site maker at $MAKE_SITE (set MAKE_SITE)" >&2; exit 1; }

for n in "$PAGES" "$IDLE_PAGES"; do
  if [ ! -d "$B/site-$n" ]; then
    python3 "$MAKE_SITE" --pages "$n" --out "$B/site-$n" --big-mb 0 >/dev/null
  fi
done

exec python3 - "$VELKO_CLI" "$B" "$PAGES" "$IDLE_PAGES" "$REQUESTS" "$REPO/cli/tests" <<'PY'
import asyncio, http.client, json, os, re, signal, socket, statistics, subprocess, sys, time

cli, bench, pages, idle_pages, requests, cdp_dir = sys.argv[1:7]
sys.path.insert(0, cdp_dir)
import cdp  # noqa: E402

BROWSER_ENCODING = "gzip, deflate, br, zstd"
SMALL = "<!DOCTYPE html>\n<html><head><title>small</title></head><body><p>%s</p></body></html>\n" % ("small page " * 40)
BIG_JS = "window.bigText='" + "x" * (6 * 1024 * 1024) + "';window.bigLoaded=true;\n"
BIG_HTML = '<!DOCTYPE html>\n<html><head><title>big</title><script src="big.js"></script></head><body><p>big</p></body></html>\n'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, headers=None, timeout=30):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    connection.request("GET", path, headers=headers or {})
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, body


def wait_until(check, timeout=600):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if check():
                return True
        except OSError:
            pass
        time.sleep(0.1)
    raise SystemExit("serve_http_bench: a server did not come up")


def put(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class Server:
    """One of the two servers on a site; `page` is a 21 KB page, `socket_path` the reload socket.
    Both serve the same three extra files: a small page, a 6 MB script and a page loading it."""

    def __init__(self, kind, n):
        self.kind, site = kind, os.path.join(bench, "site-%s" % n)
        self.port = free_port()
        log = open(os.path.join(bench, "%s-%s.log" % (kind, n)), "w")
        if kind == "velko":
            project = os.path.join(site, "velko")
            self.process = subprocess.Popen([cli, "serve", project, "--port", str(self.port), "--quiet"],
                                            stdout=log, stderr=subprocess.STDOUT)
            wait_until(lambda: b'"generation":1' in get(self.port, "/__velko/generation")[1])
            out = os.path.join(project, "website")
            self.page, self.socket_path = "/s01-01-01.html", "/__velko/socket"
            for name, text in (("small.html", SMALL), ("big.js", BIG_JS), ("big.html", BIG_HTML)):
                put(os.path.join(out, name), text)
        else:
            hugo = os.path.join(site, "hugo")
            out = os.path.join(hugo, "static")
            for name, text in (("small.html", SMALL), ("big.js", BIG_JS), ("big.html", BIG_HTML)):
                put(os.path.join(out, name), text)
            self.process = subprocess.Popen(["hugo", "server", "--bind", "127.0.0.1", "--port", str(self.port),
                                             "--source", hugo, "--quiet"],
                                            stdout=log, stderr=subprocess.STDOUT)
            wait_until(lambda: get(self.port, "/")[0] == 200)
            self.page, self.socket_path = "/s01/s01-01/s01-01-01.html", "/livereload"
        wait_until(lambda: get(self.port, "/big.js")[0] == 200)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def ab(server, path, *options):
    out = subprocess.run(["ab", "-q", "-n", requests, *options, server.url(path)],
                         capture_output=True, text=True).stdout
    rate = re.search(r"Requests per second:\s+([\d.]+)", out)
    failed = re.search(r"Failed requests:\s+(\d+)", out)
    longest = re.search(r"100%\s+(\d+)", out)
    if not rate:
        return "ab failed"
    return "%s req/s (failed %s, longest %s ms)" % (f"{float(rate.group(1)):,.0f}", failed.group(1),
                                                    longest.group(1) if longest else "?")


def big_file_fetch(server):
    times = []
    for _ in range(15):
        start = time.perf_counter()
        status, body = get(server.port, "/big.js", {"Accept-Encoding": BROWSER_ENCODING})
        times.append(time.perf_counter() - start)
        assert status == 200 and len(body) >= 6 * 1024 * 1024, (status, len(body))
    return statistics.median(times)


def chromium_rows(server, browser):
    tab = browser.new_tab()
    timings = []
    for _ in range(3):
        start = time.monotonic()
        tab.navigate(server.url("/big.html"))
        tab.wait_for("window.bigLoaded === true && document.readyState === 'complete'", timeout=120)
        timings.append(time.monotonic() - start)
        tab.navigate("about:blank")
        tab.wait_for("location.href === 'about:blank'")
    big = statistics.median(timings)
    tabs = [browser.new_tab() for _ in range(10)]
    start = time.monotonic()
    for t in tabs:
        t.navigate(server.url(server.page))
    done = []
    for t in tabs:
        t.wait_for("document.readyState === 'complete' && document.body.innerText.length > 100", timeout=60)
        done.append(time.monotonic() - start)
    for t in tabs + [tab]:
        browser.call("Target.closeTarget", {"targetId": t.target})
    return big, max(done)


def latencies(server, count=50):
    result = []
    for _ in range(count):
        start = time.perf_counter()
        status, _ = get(server.port, server.page)
        result.append((time.perf_counter() - start) * 1000)
        assert status == 200
    return result


def under_load(server):
    base = latencies(server)
    sockets = [cdp.WebSocket(server.url(server.socket_path).replace("http://", "ws://")) for _ in range(200)]
    slow = []
    for _ in range(50):
        s = socket.create_connection(("127.0.0.1", server.port))
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Slow: " % server.port)
        slow.append(s)
    loaded = latencies(server)
    for s in sockets:
        s.close()
    for s in slow:
        s.close()
    return statistics.median(base), max(base), statistics.median(loaded), max(loaded)


async def connection_storm(server, rate=1000, seconds=20):
    request = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n\r\n" % (server.page, server.port)).encode()
    times, errors = [], [0]

    async def one():
        start = time.perf_counter()
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", server.port)
            writer.write(request)
            await reader.read()  # to the close
            writer.close()
            times.append((time.perf_counter() - start) * 1000)
        except OSError:
            errors[0] += 1

    tasks = []
    begin = time.perf_counter()
    for i in range(rate * seconds):
        delay = begin + i / rate - time.perf_counter()
        if delay > 0:
            await asyncio.sleep(delay)
        tasks.append(asyncio.ensure_future(one()))
    await asyncio.gather(*tasks)
    times.sort()
    over = sum(1 for t in times if t > 200)
    return len(times), errors[0], times[len(times) // 2], times[int(len(times) * 0.99)], times[-1], over


def idle(server, seconds=10):
    time.sleep(3)
    def ticks():
        fields = open("/proc/%d/stat" % server.process.pid).read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    before = ticks()
    time.sleep(seconds)
    cpu = (ticks() - before) / os.sysconf("SC_CLK_TCK") / seconds * 100
    status = open("/proc/%d/status" % server.process.pid).read()
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) / 1024
    return cpu, rss


rows = []
print("serve_http_bench: %s, %d cores, %s-page site, %s requests per ab run" % (cli, os.cpu_count(), pages, requests), flush=True)
results = {}
for kind in ("velko", "hugo"):
    server = Server(kind, pages)
    r = results[kind] = {}
    try:
        r["keep"] = ab(server, "/small.html", "-k", "-c", "10")
        r["new"] = ab(server, "/small.html", "-c", "10")
        r["page"] = ab(server, server.page, "-c", "4", "-H", "Accept-Encoding: " + BROWSER_ENCODING)
        r["big"] = "%.3f s" % big_file_fetch(server)
        try:
            browser = cdp.Browser()
            try:
                big, tabs = chromium_rows(server, browser)
                r["big_chromium"], r["tabs"] = "%.2f s" % big, "%.2f s (slowest tab)" % tabs
            finally:
                browser.close()
        except cdp.ChromiumUnavailable as error:
            r["big_chromium"] = r["tabs"] = "n/a (%s)" % str(error)[:40]
        bm, bx, lm, lx = under_load(server)
        r["load"] = "GET %.1f ms median / %.1f max; with them %.1f / %.1f (+%.1f ms)" % (bm, bx, lm, lx, lx - bx)
        n, errors, p50, p99, worst, over = asyncio.run(connection_storm(server))
        r["storm"] = "%d answered, %d errors; p50 %.1f, p99 %.1f, max %.0f ms; %d over 200 ms" % (n, errors, p50, p99, worst, over)
    finally:
        server.stop()
    print("  %s: %s" % (kind, json.dumps(r)), flush=True)
    server = Server(kind, idle_pages)
    try:
        cpu, rss = idle(server)
        r["idle"] = "CPU %.2f %%, RSS %.0f MB" % (cpu, rss)
    finally:
        server.stop()

for key, what in (("keep", "keep-alive small page, ab -k -c10"), ("new", "new connections, small page, ab -c10"),
                  ("page", "21 KB page, browser Accept-Encoding, ab -c4"), ("big", "6 MB file, one GET (median of 15)"),
                  ("big_chromium", "6 MB script in Chromium (median of 3)"), ("tabs", "10 tabs at once in Chromium"),
                  ("load", "200 reload sockets + 50 slow clients"), ("storm", "1,000 new connections/s for 20 s"),
                  ("idle", "idle, %s pages" % idle_pages)):
    rows.append((what, results["velko"][key], results["hugo"][key]))
print()
print("| measured | velko-cli serve | hugo server |")
print("|---|---|---|")
for what, v, h in rows[-9:]:
    print("| %s | %s | %s |" % (what, v, h))
PY
