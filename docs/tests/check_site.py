#!/usr/bin/env python3
"""Generates the Velko documentation and checks that the workbench's help can open it.

Every address that the Help menu, the dialogs' help buttons and the help window open must
resolve to a file of the generated folder "velko", and an address with "#" to an element with
that id or name. Every link between the pages must resolve the same way, and no page may show
an error span of a faulty function call or a variable marker left unreplaced.
"""

import argparse
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse

# The addresses below the documentation base that the workbench opens.
WORKBENCH_ADDRESSES = [
    "/velko",
    "/velko/project.html",
    "/velko/usage.html",
    "/velko/markdown.html",
    "/velko/menu.html",
    "/velko/menu.html#TSelectDirectoryDialog",
    "/velko/menu.html#TOpenDialog",
    "/velko/menu.html#TReplaceDialog",
    "/velko/menu.html#TFindDialog",
    "/velko/keys.html",
    "/velko/config.html#_hn7_config.source",
]

# A generated page must not show an error span or a marker that no variable replaced.
ERROR_SPAN = re.compile(r'class="velko_error"')
LEFT_MARKER = re.compile(r"\*\*@?[A-Za-z_][A-Za-z0-9_]*\*\*|\*[A-Za-z_][A-Za-z0-9_]*\*")


class PageScan(html.parser.HTMLParser):
    """Collects the anchors (id and name) and the links (href and src) of one page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if value is None:
                continue
            if key in ("id", "name"):
                self.anchors.add(value)
            elif key in ("href", "src"):
                self.links.append((tag, value))


def scan(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    page = PageScan()
    page.feed(text)
    page.close()
    return text, page


def resolve(base_dir, scans, target_file, fragment, what):
    """Returns an error text, or None when target_file (and the fragment in it) exist."""
    if os.path.isdir(target_file):
        target_file = os.path.join(target_file, "index.html")
    if not os.path.isfile(target_file):
        return f"{what}: no file {os.path.relpath(target_file, base_dir)}"
    if fragment:
        if not target_file.endswith(".html"):
            return f"{what}: '#{fragment}' points into a file that is no page"
        key = os.path.realpath(target_file)
        if key not in scans:
            scans[key] = scan(target_file)
        if fragment not in scans[key][1].anchors:
            return f"{what}: {os.path.relpath(target_file, base_dir)} has no id or name '{fragment}'"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    subprocess.run([args.cmake, f"-DVELKO_CLI={args.cli}", f"-DSITE_DIR={args.site}",
                    f"-DWORK_DIR={args.work}", "-P", args.script], check=True)

    base = os.path.realpath(args.work)  # the folder that holds "velko"
    docs = os.path.join(base, "velko")
    errors = []
    scans = {}

    for address in WORKBENCH_ADDRESSES:
        path, _, fragment = address.partition("#")
        target = os.path.join(base, path.lstrip("/"))
        error = resolve(base, scans, target, fragment, f"workbench address {address}")
        if error:
            errors.append(error)

    pages = sorted(name for name in os.listdir(docs) if name.endswith(".html"))
    if not pages:
        errors.append(f"no pages in {docs}")
    link_count = 0
    for name in pages:
        path = os.path.join(docs, name)
        key = os.path.realpath(path)
        if key not in scans:
            scans[key] = scan(path)
        text, page = scans[key]
        if ERROR_SPAN.search(text):
            errors.append(f"{name}: holds an error span of a faulty call")
        for marker in sorted(set(LEFT_MARKER.findall(text))):
            errors.append(f"{name}: variable marker {marker} left unreplaced")
        for tag, link in page.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc:
                continue  # an external address
            link_count += 1
            target = path if not parts.path else os.path.normpath(
                os.path.join(docs, urllib.parse.unquote(parts.path)))
            if not os.path.realpath(target).startswith(docs + os.sep):
                errors.append(f"{name}: <{tag}> {link} leaves the documentation folder")
                continue
            error = resolve(base, scans, target, urllib.parse.unquote(parts.fragment),
                            f"{name}: <{tag}> {link}")
            if error:
                errors.append(error)

    for error in errors:
        print(error, file=sys.stderr)
    print(f"{len(pages)} pages, {len(WORKBENCH_ADDRESSES)} workbench addresses, "
          f"{link_count} internal links checked, {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
