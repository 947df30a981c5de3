#!/usr/bin/env python3
"""velko-cli serve in a real browser: headless Chromium over its DevTools protocol.

Every page of the test site carries a Content-Security-Policy of default-src 'self', so the
reload script and the error banner must work without anything inline. Steps:
  1. a tab shows the page; a saved source reloads it with the new text, once;
  2. a source that fails shows the error banner, styled by its stylesheet; the next good run
     takes it away;
  3. ten tabs opened at once all load, and all reload after the next save;
  4. serve stopped and started again: the open tab reconnects and reloads once.
No Content-Security-Policy violation may be reported on the way.

  serve_browser_test.py VELKO_CLI

Exits 0 when all holds, 1 on a failure, 77 (skipped) when Chromium cannot start here.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SKIP = 77
OTHER_PAGES = 3000

# Run in every document of a tab before the page's own scripts: counts the loads of the tab
# and collects Content-Security-Policy violations.
WATCH = """
sessionStorage.loads = String(Number(sessionStorage.loads || 0) + 1);
document.addEventListener('DOMContentLoaded', function () {
  var s = document.querySelector('script[data-generation]');
  sessionStorage.generations = (sessionStorage.generations || '') + ' ' +
      (s ? s.getAttribute('data-generation') : '-');
});
window.cspViolations = [];
document.addEventListener('securitypolicyviolation', function (e) {
  window.cspViolations.push(e.violatedDirective + ' ' + e.blockedURI);
});
window.socketLog = [];
(function () {
  var Native = window.WebSocket;
  window.WebSocket = function (url) {
    var socket = new Native(url);
    var t0 = performance.now();
    function note(what) { window.socketLog.push(Math.round(performance.now() - t0) + ' ' + what); }
    note('new');
    socket.addEventListener('open', function () { note('open'); });
    socket.addEventListener('close', function (e) { note('close ' + e.code); });
    socket.addEventListener('message', function (e) { note('message ' + e.data); });
    return socket;
  };
})();
"""

TEMPLATE = """<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'">
<title>*pagename*</title></head><body>
<!-- content -->
</body></html>
"""


def source(text):
    return "*pagename*=Home\n<!-- page -->\n<!-- MarkDown -->\n" + text + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what, flush=True)


class Serve:
    def __init__(self, cli, project, workdir, port=0):
        env = {"HOME": workdir, "XDG_CONFIG_HOME": workdir + "/xdg", "LC_ALL": "C", "TZ": "UTC",
               "PATH": "/usr/bin:/bin"}
        self.out = open(os.path.join(workdir, "serve.out"), "w+")
        self.process = subprocess.Popen([cli, "serve", project, "--port", str(port), "--quiet"],
                                        stdout=self.out, stderr=subprocess.STDOUT, env=env,
                                        cwd=workdir)
        self.port = None
        deadline = time.monotonic() + 30
        while self.port is None and time.monotonic() < deadline:
            self.out.seek(0)
            match = re.search(r"Serving http://127\.0\.0\.1:(\d+)/", self.out.read())
            if match:
                self.port = int(match.group(1))
            else:
                time.sleep(0.05)
        if self.port is None:
            self.stop()
            raise Failure("serve did not start")

    def wait_idle(self):
        """Waits until no run is going."""
        url = "http://127.0.0.1:%d/__velko/generation" % self.port
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            with urllib.request.urlopen(url, timeout=10) as reply:
                if not json.loads(reply.read())["running"]:
                    return
            time.sleep(0.05)
        raise Failure("a run of serve did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            self.process.wait(10)
        self.out.close()


def text_has(fragment):
    return "document.body && document.body.innerText.indexOf(%r) >= 0" % fragment


BANNER_SHOWN = """(function () {
  var b = document.getElementById('velko-serve-error');
  return !!b && getComputedStyle(b).position === 'fixed' &&
         b.textContent.indexOf('Generate failed: ') === 0;
})()"""
BANNER_GONE = "document.readyState === 'complete' && !document.getElementById('velko-serve-error')"
NO_VIOLATIONS = "window.cspViolations && window.cspViolations.length === 0"


def run(cli):
    workdir = tempfile.mkdtemp(prefix="velko-browser-")
    project = os.path.join(workdir, "site")
    # Enough other pages that a run outlasts the reload of a page written ahead of it.
    others = ["p%d.source" % i for i in range(OTHER_PAGES)]
    write(os.path.join(project, "project.velko"),
          "velko.template\nindex.source\n" + "".join("\t%s\n" % name for name in others))
    for name in others:
        with open(os.path.join(project, name), "w") as f:
            f.write("*pagename*=%s\n<!-- page -->\n<p>%s</p>\n" % (name, name))
    write(os.path.join(project, "velko.template"), TEMPLATE)
    page = os.path.join(project, "index.source")
    write(page, source("Hello one"))
    serve = Serve(cli, project, workdir)
    try:
        browser = cdp.Browser()
    except cdp.ChromiumUnavailable as error:
        serve.stop()
        shutil.rmtree(workdir, ignore_errors=True)
        print("SKIP: Chromium cannot start here:", error)
        return SKIP
    try:
        url = "http://127.0.0.1:%d/" % serve.port
        tab = browser.new_tab(WATCH)
        tab.navigate(url)
        check(tab.wait_for(text_has("Hello one")), "the page shows")
        check(tab.wait_for("document.readyState === 'complete'"), "the page is loaded")
        time.sleep(0.5)  # the reload socket opens after the load

        # The page is written ahead of its run and shown while the run goes on (its generation
        # then ends in "e"); the run writes it the same, so its end does not load it a second
        # time. A run that ends before the browser has reloaded shows nothing of this: the
        # save is made again (with other pages enough, the first one nearly always does).
        for attempt in range(5):
            text = "Hello two" + "!" * attempt
            loads = int(tab.eval("sessionStorage.loads"))
            write(page, source(text))
            check(tab.wait_for(text_has(text)), "a save reloads the page with the new text")
            check(tab.eval("performance.getEntriesByType('navigation')[0].type") == "reload",
                  "by a reload of the page")
            serve.wait_idle()
            time.sleep(0.5)
            generations = tab.eval("sessionStorage.generations").split()
            print("generations of the page's loads:", generations, flush=True)
            check(int(tab.eval("sessionStorage.loads")) == loads + 1,
                  "once, though the run ended after the page was shown")
            if generations[-1].endswith("e"):
                break
        check(generations[-1].endswith("e"), "the page written ahead is shown before its run ends")

        write(page, "*pagename*=Home\nHello three\n")  # no "<!--" line: Generate fails
        check(tab.wait_for(BANNER_SHOWN), "a failed run shows the banner, styled, under CSP 'self'")
        check(tab.eval(text_has("Hello two")), "over the last good page")
        write(page, source("Hello three"))
        check(tab.wait_for(text_has("Hello three")) and tab.wait_for(BANNER_GONE),
              "the next good run takes the banner away")
        check(tab.eval(NO_VIOLATIONS), "no Content-Security-Policy violation")

        tabs = [browser.new_tab(WATCH) for _ in range(10)]
        start = time.monotonic()
        for t in tabs:
            t.navigate(url)
        loaded = all(t.wait_for(text_has("Hello three") + " && document.readyState === 'complete'")
                     for t in tabs)
        print("ten tabs loaded in %.2f s" % (time.monotonic() - start), flush=True)
        check(loaded, "ten tabs opened at once all load")
        time.sleep(0.5)
        write(page, source("Hello four"))
        check(all(t.wait_for(text_has("Hello four")) for t in tabs + [tab]),
              "all eleven tabs reload after the next save")
        check(all(t.eval(NO_VIOLATIONS) for t in tabs + [tab]), "no violation in any tab")

        loads = int(tab.eval("sessionStorage.loads"))
        serve.stop()
        # A later second than the last save: a fresh run takes a Markdown cache whose time
        # equals its source's in whole seconds.
        time.sleep(1.1)
        write(page, source("Hello five"))
        time.sleep(1)  # the page sees the socket close and retries
        port = serve.port
        serve = Serve(cli, project, workdir, port)
        check(serve.port == port, "serve starts again on its port")
        reloaded = tab.wait_for(text_has("Hello five"))
        if not reloaded:
            print("tab shows:", tab.eval("location.href + ' ' + document.readyState + ' ' + "
                                         "document.body.innerText"))
            print("its reload socket:", tab.eval("window.socketLog.join('; ')"))
            print("visibility:", tab.eval("document.visibilityState"))
        check(reloaded, "after serve restarts, the tab reloads")
        time.sleep(3)
        check(int(tab.eval("sessionStorage.loads")) == loads + 1, "once")
        return 0
    finally:
        browser.close()
        serve.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        return run(os.path.abspath(sys.argv[1]))
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        return 1


if __name__ == "__main__":
    sys.exit(main())
