#!/usr/bin/env bash
# Builds Quillory and its Debian package (build/quillory_<version>_<arch>.deb), after
# checking the menu entry and the AppStream entry that the package installs, and then
# checks the package with lintian: no error and no warning.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" dpkg-dev desktop-file-utils appstream help2man lintian
"$root/scripts/build.sh"
"$root/scripts/build.sh" quillory_docs
desktop-file-validate "$root"/packaging/*.desktop
appstreamcli validate --no-net "$root"/packaging/*.metainfo.xml
cd "$root/build"
rm -f quillory_*.deb
cpack -G DEB
deb="$(ls -1 "$root"/build/quillory_*.deb)"
# Run as root (a container), lintian says so; that note is no finding about the package.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true
lintian --fail-on error,warning --tag-display-limit 0 "$deb" > /dev/null 2>&1
echo "$deb"
