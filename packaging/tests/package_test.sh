#!/usr/bin/env bash
# Builds the two Debian packages from a built tree and checks them: their names, versions,
# dependencies and contents; lintian at --pedantic, where every tag must be one that
# packaging/README.md explains; the hardening of both programs; then velko-cli from its package
# alone, unpacked into a temporary root, makes a new project and generates and checks it; the
# man pages render.
#
#   package_test.sh BUILD_DIR WORK_DIR VERSION
#
# Exits 77 (skipped) when a packaging tool is missing; scripts/install-deps.sh installs them.
set -euo pipefail
build=$1
work=$2
version=$3
notes=$(dirname "$0")/../README.md

for tool in cpack dpkg-deb dpkg-shlibdeps lintian man readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

# The packages, from this tree's build (nothing is rebuilt when the tree is up to date).
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
cli_deb=$work/out/velko-cli_${version}_amd64.deb
app_deb=$work/out/velko_${version}_amd64.deb
debs=$(cd "$work/out" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$debs" = "velko-cli_${version}_amd64.deb velko_${version}_amd64.deb " ] ||
  fail "cpack made $debs, not velko-cli_${version}_amd64.deb and velko_${version}_amd64.deb"
for deb in "$cli_deb" "$app_deb"; do
  echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: version $(dpkg-deb -f "$deb" Version)"
  [ "$(dpkg-deb -f "$deb" Source)" = velko ] || fail "$deb: source package $(dpkg-deb -f "$deb" Source)"
done
[ "$(dpkg-deb -f "$cli_deb" Package)" = velko-cli ] || fail "package name of $cli_deb"
[ "$(dpkg-deb -f "$app_deb" Package)" = velko ] || fail "package name of $app_deb"

# velko-cli needs nothing of Qt; velko needs Qt, QScintilla, WebEngine and velko-cli's very version.
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
app_depends=$(dpkg-deb -f "$app_deb" Depends)
echo "velko-cli Depends: $cli_depends"
echo "velko Depends: $app_depends"
for lib in libc6 libstdc++6; do
  [[ $cli_depends == *"$lib"* ]] || fail "velko-cli's Depends lack $lib"
done
for lib in qt6 qscintilla webengine velko; do
  [[ ${cli_depends,,} != *"$lib"* ]] || fail "velko-cli depends on $lib: $cli_depends"
done
for lib in "velko-cli (= $version)" libqt6widgets6 libqscintilla2-qt6 qt6-qpa-plugins \
    libqt6webenginewidgets6 libqt6webenginecore6-bin; do
  [[ $app_depends == *"$lib"* ]] || fail "velko's Depends lack $lib"
done

# What each package holds, and no file in both (dpkg would refuse to install the second).
cli_root=$work/cli-root
app_root=$work/app-root
dpkg -x "$cli_deb" "$cli_root"
dpkg -x "$app_deb" "$app_root"
for file in usr/bin/velko-cli usr/share/man/man1/velko-cli.1.gz \
            usr/share/bash-completion/completions/velko-cli \
            usr/share/doc/velko-cli/copyright usr/share/doc/velko-cli/changelog.gz; do
  [ -f "$cli_root/$file" ] || fail "velko-cli lacks /$file"
done
for file in usr/bin/velko usr/share/velko/doc/velko/index.html \
            usr/share/applications/org.velko.Velko.desktop \
            usr/share/icons/hicolor/scalable/apps/org.velko.Velko.svg \
            usr/share/metainfo/org.velko.Velko.metainfo.xml usr/share/man/man1/velko.1.gz \
            usr/share/doc/velko/copyright usr/share/doc/velko/changelog.gz; do
  [ -f "$app_root/$file" ] || fail "velko lacks /$file"
done
both=$(comm -12 <(cd "$cli_root" && find . ! -type d | sort) <(cd "$app_root" && find . ! -type d | sort))
[ -z "$both" ] || fail "files in both packages: $both"
grep -q "^License: GPL-3+" "$cli_root/usr/share/doc/velko-cli/copyright" ||
  fail "the copyright file names no GPL-3+"
if readelf -d "$cli_root/usr/bin/velko-cli" | grep -iE "NEEDED.*(qt|qscintilla)"; then
  fail "velko-cli links Qt"
fi

# The hardening Debian asks for, in both programs: position independent, relro and bindnow, the
# stack protector and fortified functions.
for program in "$cli_root/usr/bin/velko-cli" "$app_root/usr/bin/velko"; do
  name=$(basename "$program")
  readelf -h "$program" | grep -q "Type: *DYN" || fail "$name is no position independent executable"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no relro segment"
  readelf -dW "$program" | grep -qE "BIND_NOW|FLAGS.*NOW" || fail "$name is not linked with bindnow"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q "__stack_chk_fail" <<<"$symbols" || fail "$name has no stack protector"
  grep -qE "__[a-z_]+_chk@" <<<"$symbols" || fail "$name uses no fortified function"
done
# hardening-check (devscripts) where it is installed. Control flow and stack clash protection are
# not among the flags dpkg-buildflags gives on Debian 12: the first is not asked for, the second
# it reports as unknown, which passes.
if command -v hardening-check >/dev/null; then
  hardening-check --nocfprotection "$cli_root/usr/bin/velko-cli" "$app_root/usr/bin/velko" ||
    fail "hardening-check"
fi

# lintian, informational and pedantic tags included: every tag it shows must be one that the
# packaging notes explain.
lintian -I --pedantic --tag-display-limit 0 "$cli_deb" "$app_deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
documented=$(sed -n 's/^- `\([a-z0-9-]*\)`.*/\1/p' "$notes")
while read -r level package tag _; do
  [ -n "$tag" ] || continue
  grep -qxF "$tag" <<<"$documented" || fail "lintian: $level $package $tag is not explained in packaging/README.md"
done < <(grep -E "^[EWIPX]: " "$work/lintian.log" | sed 's/:\( \|$\)/ /g')

# velko-cli from its package alone: a new CMS project passes its own check.
cli=$cli_root/usr/bin/velko-cli
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=0
mkdir -p "$HOME"
[ "$("$cli" --version)" = "velko-cli $version" ] || fail "velko-cli --version"
(cd "$work" && "$cli" new --cms site >/dev/null) || fail "velko-cli new --cms"
"$cli" generate "$work/site" --quiet --check || fail "velko-cli generate --check on a new project"
[ -f "$work/site/website/index.html" ] || fail "generate wrote no index.html"

# The man pages render from the packages without a warning.
for page in "$cli_root/usr/share/man/man1/velko-cli.1.gz" "$app_root/usr/share/man/man1/velko.1.gz"; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | grep -q "^NAME" ||
    fail "man $page renders no NAME section"
done
echo "package ok"
