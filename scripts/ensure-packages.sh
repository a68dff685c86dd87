#!/usr/bin/env bash
# Installs the Debian packages that are missing: what building and running the program
# need, and with --test also what only the tests need.
#   scripts/ensure-packages.sh          build and run
#   scripts/ensure-packages.sh --test   build, run and test
set -euo pipefail
run_packages=(cmake g++ make libncurses-dev)
# GoogleTest, tmux for the terminal tests, lynx for the HTML converter, sharutils, qprint,
# uudeview (xxencode) and perl for the decoder round trips, Python's email test messages
# for the real-mail screen tests, man-db for the man page, debhelper, fakeroot and
# lintian for the Debian package.
test_packages=(libgtest-dev tmux lynx sharutils qprint uudeview perl python3 man-db
               debhelper dpkg-dev fakeroot lintian)
with_tests=0
case "${1:-}" in
  --test) with_tests=1 ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

apt_get() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Packages are missing; run as root, or install them with: $*" >&2
    exit 1
  fi
}

install_missing() {
  local missing=() p
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get apt-get install -y "${missing[@]}" ||
    { apt_get apt-get update && apt_get apt-get install -y "${missing[@]}"; }
}

# The package that holds the email test messages of the system's own python3: the one
# named for its version, as apt knows it (never a version written here).
python_test_data_package() {
  local version
  version="$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
  local owner
  owner="$(dpkg -S "/usr/lib/python$version/test/test_email/data" 2>/dev/null | cut -d: -f1 | head -1)"
  if [ -n "$owner" ]; then
    echo "$owner"
    return 0
  fi
  apt-cache search --names-only "^libpython$version-testsuite\$" | cut -d' ' -f1 | head -1
}

if [ "$with_tests" -eq 1 ]; then
  install_missing "${run_packages[@]}" "${test_packages[@]}"
  data_package="$(python_test_data_package)"
  if [ -z "$data_package" ]; then
    apt_get apt-get update >/dev/null
    data_package="$(python_test_data_package)"
  fi
  if [ -z "$data_package" ]; then
    echo "No package provides Python's email test data for $(/usr/bin/python3 --version)" >&2
    exit 1
  fi
  install_missing "$data_package"
else
  install_missing "${run_packages[@]}"
fi
