#!/usr/bin/env bash
# Installs what is missing, builds Velko in build/ and starts the workbench in the example site.
# On a first start (no project remembered yet) the workbench opens the project of the directory it
# starts in, so it opens examples/site. Without a display it says so and generates the example
# site with velko-cli instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/app/velko ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cd examples/site
  exec "$root/build/app/velko"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the workbench needs one."
echo "Generating the example site with velko-cli instead:"
build/cli/velko-cli generate examples/site
echo "The generated site is in $root/examples/site/website/ (open index.html in a browser)."
