#!/usr/bin/env bash
# Installs what is missing, builds Velko in build/ and starts the workbench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/app/velko ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/velko
fi
echo "No display: the workbench needs one. Built velko-cli in build/cli/velko-cli."
