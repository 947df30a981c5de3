#!/usr/bin/env bash
# Installs what is missing, builds Velko for packaging in build-package/ (without tests and
# benchmarks; an existing build there is reused and brought up to date, build/ is not touched)
# and makes the two Debian packages in build-package/package/:
#
#   velko-cli_VERSION_amd64.deb   velko-cli, no Qt: enough for a build server
#   velko_VERSION_amd64.deb       the window and its documentation; needs velko-cli
#
#   bash scripts/package.sh
#   sudo apt install ./build-package/package/velko*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-package
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKO_HARDENING=ON \
  -DVELKO_BUILD_TESTS=OFF -DVELKO_BUILD_BENCH=OFF -DVELKO_BUILD_FUZZ=OFF -DVELKO_SANITIZE=OFF \
  -DVELKO_LIBS_ONLY=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ ! -f "$build/app/velko" ]; then
  echo "package: $build/app/velko was not built (Qt 6 or QScintilla missing)" >&2
  exit 1
fi
rm -rf "$build/package"
cpack -G DEB -B "$build/package" --config "$build/CPackConfig.cmake"
rm -rf "$build/package/_CPack_Packages"
for deb in "$build"/package/*.deb; do echo "package: $deb"; done
