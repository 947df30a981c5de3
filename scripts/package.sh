#!/usr/bin/env bash
# Installs what is missing, builds Velko in build/ (an existing build is reused and brought up to
# date) and makes the Debian package build/package/velko_VERSION_amd64.deb from it.
#
#   bash scripts/package.sh
#   sudo apt install ./build/package/velko_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)"
if [ ! -f build/app/velko ]; then
  echo "package: build/app/velko was not built (Qt 6 or QScintilla missing, or VELKO_LIBS_ONLY set)" >&2
  exit 1
fi
rm -rf build/package
cpack -G DEB -B build/package --config build/CPackConfig.cmake
rm -rf build/package/_CPack_Packages
echo "package: $(ls build/package/velko_*.deb)"
