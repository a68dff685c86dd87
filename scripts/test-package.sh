#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree, checks it with lintian,
# installs it, runs the installed program and removes the package again.
# Skipped (exit 0 with a note) where that cannot run: not root, no dpkg-buildpackage.
# Usage: scripts/test-package.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
skip() { echo "Debian package test skipped: $*"; exit 0; }
command -v dpkg-buildpackage >/dev/null || skip "dpkg-buildpackage is not installed"
command -v lintian >/dev/null || skip "lintian is not installed"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
installed_before=0
dpkg-query -W -f='${Status}' kovalin 2>/dev/null | grep -q "install ok installed" && installed_before=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The source files only: no build trees, no files of an earlier package build.
mkdir "$work/kovalin"
if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    (cd "$here" && xargs -0 cp --parents -t "$work/kovalin")
else
  tar -C "$here" --exclude='./build' --exclude='./build-*' --exclude='./obj-*' \
    --exclude='./debian/kovalin' --exclude='./debian/.debhelper' -cf - . | tar -C "$work/kovalin" -xf -
fi
[ -f "$work/kovalin/debian/rules" ] || { echo "the copy of the source tree has no debian/rules" >&2; exit 1; }
echo "Building the Debian package ..."
(cd "$work/kovalin" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; echo "dpkg-buildpackage failed" >&2; exit 1; }
deb=$(ls "$work"/kovalin_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no kovalin_*.deb was built" >&2; exit 1; }

# What must be where.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/kovalin ./usr/libexec/kovalin/htmstrip ./usr/libexec/kovalin/uxdecode \
  ./usr/libexec/kovalin/b64dcode ./usr/libexec/kovalin/quotprnt ./usr/share/kovalin/UTF8-437.KVL \
  ./usr/share/kovalin/LAT1-437.KVL ./usr/share/kovalin/GetHook2.sample \
  ./usr/share/kovalin/kvl-conf.sample ./usr/share/man/man1/kovalin.1.gz \
  ./usr/share/doc/kovalin/KOVALIN.DOC ./usr/share/doc/kovalin/copyright; do
  printf '%s\n' "$contents" | grep -qxF "$f" || { echo "the package lacks $f" >&2; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libncursesw6' ||
  { echo "the package does not depend on the ncurses library: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }

# lintian: no error (warnings are shown).
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
[ -n "$lintian_out" ] && printf '%s\n' "$lintian_out"
if printf '%s\n' "$lintian_out" | grep -q '^E: '; then
  echo "lintian reports errors" >&2
  exit 1
fi

if [ "$installed_before" -eq 1 ]; then
  echo "kovalin is installed as a package already; the install and remove steps are left out"
  exit 0
fi
dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
version=$(/usr/bin/kovalin --version) || { dpkg -r kovalin >/dev/null; echo "/usr/bin/kovalin --version failed" >&2; exit 1; }
[ "$version" = "KOVALIN v4.94" ] || { dpkg -r kovalin >/dev/null; echo "--version says $version" >&2; exit 1; }
dpkg -r kovalin >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
for f in /usr/bin/kovalin /usr/libexec/kovalin /usr/share/kovalin; do
  [ ! -e "$f" ] || { echo "$f is left after dpkg -r" >&2; exit 1; }
done
echo "Debian package: built, lintian clean of errors, installed, ran, removed."
