#!/usr/bin/env bash
# Sets up what is missing, builds, and starts KOVALIN: ./kovalin.sh [source] [switches]
# The first run says that it builds and shows the build's progress; later runs build
# only what changed, quietly when nothing did, and start at once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"
"$here/scripts/ensure-packages.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
first=0
if [ ! -f "$build/CMakeCache.txt" ]; then
  first=1
  echo "Building KOVALIN for the first time (about a minute) ..."
  if ! cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
fi
# Progress lines only, and a heading before the first one; nothing when up to date.
if ! cmake --build "$build" -j"$(nproc)" --target kovalin 2>&1 | tee "$log" |
  awk -v said="$first" '/^\[ *[0-9]+%\] (Building|Linking)/ {
         if (!said) { print "Building KOVALIN ..."; said = 1 }
         sub(/ object .*CMakeFiles\/[^\/]*\.dir\//, " "); print; fflush() }'; then
  cat "$log" >&2
  echo "The build failed; the messages above say why." >&2
  exit 1
fi
rm -f "$log"
exec "$build/kovalin" "$@"
