#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: unit and screen tests,
# terminal tests under tmux, the Debian package, then the unit tests again under ASan
# and UBSan, then a short fixed run of each fuzz target.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/ensure-packages.sh" --test
jobs="$(nproc)"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$jobs"
(cd "$here/build" && ctest --output-on-failure -j"$jobs")
# The Debian package: built, checked with lintian, installed, run and removed.
"$here/scripts/test-package.sh"
cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKOVALIN_SANITIZE=ON >/dev/null
cmake --build "$here/build-asan" -j"$jobs"
(cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -LE terminal)
# The fuzz targets of the file parsers (libFuzzer needs clang), a short run each.
if command -v clang++ >/dev/null; then
  cmake -S "$here" -B "$here/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  # Flags of single targets: the scanner needs inputs large enough for folders of
  # many items (libFuzzer's own limit without a corpus is 4 KB), and starts from two
  # such folders, since mutations of nothing seldom grow past a few items.
  declare -A fuzz_flags=([fuzz_scan]="-max_len=65536")
  seed_fuzz_scan() {
    local i
    for ((i = 1; i <= 300; i++)); do
      printf 'From: a%d@x.org\r\nSubject: item %d\r\n\r\nbody\r\n.\r\n' "$i" "$i"
    done >"$1/news-folder"
    for ((i = 1; i <= 300; i++)); do
      printf 'From a%d@x.org Mon Jan  1 00:00:00 2024\nFrom: a%d@x.org\nSubject: item %d\n\nbody\n\n' \
        "$i" "$i" "$i"
    done >"$1/lf-mbox"
  }
  # The MIME reader starts from Python's email test messages, which reach its
  # multiparts, encodings and charsets at once.
  fuzz_flags[fuzz_mime]="-max_len=16384"
  seed_fuzz_mime() {
    local f
    for f in /usr/lib/python3*/test/test_email/data/msg_*.txt; do
      [ -f "$f" ] && cp "$f" "$1/"
    done
    return 0
  }
  for src in "$here"/tests/fuzz/*_fuzz.cc; do
    name="fuzz_$(basename "$src" _fuzz.cc)"
    cmake --build "$here/build-fuzz" -j"$jobs" --target "$name" >/dev/null
    corpus="$(mktemp -d)"
    if declare -F "seed_$name" >/dev/null; then "seed_$name" "$corpus"; fi
    # A fixed seed and run count make the run the same on every machine, so a
    # finding is a reproducible fault and never a fluke of timing.
    echo "Fuzzing $name: ${KOVALIN_FUZZ_RUNS:-3000} runs"
    # shellcheck disable=SC2086  # the flags are words
    "$here/build-fuzz/tests/fuzz/$name" -seed=1 -runs="${KOVALIN_FUZZ_RUNS:-3000}" ${fuzz_flags[$name]:-} \
      -artifact_prefix="$corpus-" -print_final_stats=0 "$corpus" 2>"$corpus.log" ||
      { tail -40 "$corpus.log"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
  done
else
  echo "clang++ not found: the fuzz targets were not run" >&2
fi
echo "All tests passed."
