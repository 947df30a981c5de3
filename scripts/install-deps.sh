#!/usr/bin/env bash
# Installs, from Debian's packages, what a fresh Debian 12 machine lacks for building, testing and
# running Velko. Packages already installed are skipped; nothing is done when all are present.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  # velko-cli serve: Boost.Beast and Asio (header-only)
  libboost-dev
  # the HTML5 parser that the link check's tests take as the reference tokenizer
  libgumbo-dev
  # the Debian package: building it (dpkg-shlibdeps), checking it, and its man pages
  dpkg-dev fakeroot lintian man-db groff-base bash-completion
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3 cmark time valgrind
  # the serve test in a real browser
  chromium
  # workbench
  qt6-base-dev qt6-qpa-plugins libqscintilla2-qt6-dev qt6-svg-dev libqt6svg6 fonts-dejavu-core
  # the workbench's preview pane
  qt6-webengine-dev libqt6webenginecore6-bin
  # GUI tests and desktop integration checks
  xvfb xauth xdotool x11-apps imagemagick desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
