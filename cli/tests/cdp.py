"""Headless Chromium driven over its DevTools protocol, with only the standard library.

Used by the serve browser test and by bench/serve_http_bench.sh: a minimal WebSocket client
(text frames, masking, ping), a browser started with --remote-debugging-port=0 on a throw-away
profile, and tabs attached as flat sessions of the one browser connection.
"""

import base64
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import time


class ChromiumUnavailable(Exception):
    """Chromium is not installed or does not start here."""


class WebSocket:
    """A client WebSocket: sends text frames, returns whole text messages."""

    def __init__(self, url, timeout=60):
        match = re.match(r"ws://([^/:]+):(\d+)(/.*)", url)
        if not match:
            raise ValueError("not a ws:// URL: " + url)
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (
            f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
        )
        self.sock.sendall(request.encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the WebSocket handshake was refused")
            self.buffer += chunk
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("the WebSocket handshake was refused: " + head.decode(errors="replace"))

    def _frame(self, opcode, data):
        header = bytearray([0x80 | opcode])
        size = len(data)
        if size < 126:
            header.append(0x80 | size)
        elif size < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", size)
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", size)
        mask = os.urandom(4)
        header += mask
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(bytes(header) + masked)

    def send(self, text):
        self._frame(0x1, text.encode())

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the WebSocket was closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def pending(self):
        """True when a message may be read without waiting."""
        if self.buffer:
            return True
        return bool(select.select([self.sock], [], [], 0)[0])

    def recv(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode, size = first & 0x0F, second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if second & 0x80 else None
            payload = self._read(size)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x8:
                raise ConnectionError("the WebSocket was closed")
            if opcode == 0x9:
                self._frame(0xA, payload)
                continue
            if opcode == 0xA:
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """A headless Chromium on a fresh profile; close() ends it."""

    def __init__(self, start_timeout=60):
        executable = find_chromium()
        if not executable:
            raise ChromiumUnavailable("no chromium on PATH")
        self.profile = tempfile.mkdtemp(prefix="velko-chromium-")
        arguments = [
            executable, "--headless=new", "--no-sandbox", "--disable-gpu",
            "--disable-dev-shm-usage", "--no-first-run", "--no-default-browser-check",
            "--disable-extensions", "--disable-background-networking", "--disable-sync",
            "--disable-component-update", "--mute-audio", "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile, "about:blank",
        ]
        try:
            self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE)
        except OSError as error:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise ChromiumUnavailable(str(error))
        url, log = None, b""
        deadline = time.monotonic() + start_timeout
        while url is None and time.monotonic() < deadline and self.process.poll() is None:
            ready = select.select([self.process.stderr], [], [], 0.2)[0]
            if ready:
                chunk = os.read(self.process.stderr.fileno(), 65536)
                log += chunk
                match = re.search(rb"DevTools listening on (ws://\S+)", log)
                if match:
                    url = match.group(1).decode()
        if url is None:
            self.close()
            raise ChromiumUnavailable("chromium did not start: " + log.decode(errors="replace")[-800:])
        # Keep reading stderr so that the browser never blocks on a full pipe.
        self._drain_stderr()
        self.ws = WebSocket(url)
        self.next_id = 0
        self.responses = {}

    def _drain_stderr(self):
        import threading

        def drain(stream):
            while stream.read(65536):
                pass

        threading.Thread(target=drain, args=(self.process.stderr,), daemon=True).start()

    def send(self, method, params=None, session=None):
        """Sends a command and returns its id without waiting for the answer."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        return self.next_id

    def wait(self, command_id, timeout=60):
        deadline = time.monotonic() + timeout
        while command_id not in self.responses:
            if time.monotonic() > deadline:
                raise TimeoutError("no answer to DevTools command %d" % command_id)
            self.ws.sock.settimeout(max(0.1, deadline - time.monotonic()))
            message = json.loads(self.ws.recv())
            if "id" in message:
                self.responses[message["id"]] = message
        message = self.responses.pop(command_id)
        if "error" in message:
            raise RuntimeError("DevTools: " + json.dumps(message["error"]))
        return message.get("result", {})

    def call(self, method, params=None, session=None, timeout=60):
        return self.wait(self.send(method, params, session), timeout)

    def new_tab(self, on_new_document=None):
        """A blank tab; `on_new_document` runs in every page it loads before the page's own."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        tab = Tab(self, target, session)
        self.call("Page.enable", session=session)
        if on_new_document:
            self.call("Page.addScriptToEvaluateOnNewDocument", {"source": on_new_document},
                      session=session)
        return tab

    def close(self):
        if getattr(self, "ws", None):
            self.ws.close()
        if getattr(self, "process", None) and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def navigate(self, url):
        """Starts loading `url`; returns at once."""
        return self.browser.send("Page.navigate", {"url": url}, self.session)

    def eval(self, expression):
        """The value of `expression` in the page; None while the page is between documents."""
        try:
            result = self.browser.call("Runtime.evaluate",
                                       {"expression": expression, "returnByValue": True},
                                       self.session, timeout=30)
        except RuntimeError:
            return None
        if "exceptionDetails" in result:
            return None
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout=20):
        """Polls until `expression` is true in the page; False after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.eval(expression):
                return True
            time.sleep(0.05)
        return False
