#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks it with lintian, unpacks it into a
# temporary root and runs what it holds from there: velko-cli --version, new --cms, generate and
# check, the man pages, the documentation the Help menu opens, the desktop files.
#
#   package_test.sh BUILD_DIR WORK_DIR VERSION
#
# Exits 77 (skipped) when a packaging tool is missing; scripts/install-deps.sh installs them.
set -euo pipefail
build=$1
work=$2
version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps lintian man; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

# The package, from this tree's build (nothing is rebuilt when the tree is up to date).
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/velko_*.deb)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

[ "$(dpkg-deb -f "$deb" Package)" = velko ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins libqt6webenginewidgets6 \
    libqt6webenginecore6-bin; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done

# lintian: no errors. Its warnings and notes are shown (they are explained in the packaging
# notes); lintian refuses nothing else.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || fail "lintian reports errors"

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/velko usr/bin/velko-cli usr/share/velko/doc/velko/index.html \
            usr/share/applications/org.velko.Velko.desktop \
            usr/share/icons/hicolor/scalable/apps/org.velko.Velko.svg \
            usr/share/metainfo/org.velko.Velko.metainfo.xml \
            usr/share/man/man1/velko.1.gz usr/share/man/man1/velko-cli.1.gz \
            usr/share/bash-completion/completions/velko-cli \
            usr/share/doc/velko/copyright usr/share/doc/velko/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done

cli=$root/usr/bin/velko-cli
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=0
mkdir -p "$HOME"
[ "$("$cli" --version)" = "velko-cli $version" ] || fail "velko-cli --version"
(cd "$work" && "$cli" new --cms site >/dev/null) || fail "velko-cli new --cms"
"$cli" generate "$work/site" --quiet || fail "velko-cli generate"
[ -f "$work/site/website/index.html" ] || fail "generate wrote no index.html"
mkdir -p "$work/site/website/images" && touch "$work/site/website/images/favicon.png"
"$cli" check "$work/site" || fail "velko-cli check"

# The man pages render from the package without a warning.
for page in velko velko-cli; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" ||
    fail "man $page renders no NAME section"
done
echo "package ok"
