#!/usr/bin/env bash
# Sets up what is missing, builds, and starts KOVALIN: ./kovalin.sh [source] [switches]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/ensure-packages.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target kovalin >/dev/null
exec "$here/build/kovalin" "$@"
