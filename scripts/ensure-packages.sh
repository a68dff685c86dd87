#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
# sharutils, qprint, uudeview (xxencode), perl and Python's email test data feed the
# decoder round trips and the real-mail screen tests.
packages=(cmake g++ make libgtest-dev libncurses-dev tmux lynx sharutils qprint uudeview perl
          python3 libpython3.11-testsuite)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null; then
  apt_get=(sudo apt-get)
else
  echo "Missing packages (${missing[*]}); install them as root with apt-get install -y" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" install -y "${missing[@]}" || { "${apt_get[@]}" update && "${apt_get[@]}" install -y "${missing[@]}"; }
