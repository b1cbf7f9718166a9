#!/usr/bin/env bash
# Builds Quillory and its Debian package (build/quillory_<version>_<arch>.deb), after
# checking the menu entry and the AppStream entry that the package installs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" dpkg-dev desktop-file-utils appstream
"$root/scripts/build.sh"
desktop-file-validate "$root"/packaging/*.desktop
appstreamcli validate --no-net "$root"/packaging/*.metainfo.xml
cd "$root/build"
cpack -G DEB
ls -1 "$root"/build/quillory_*.deb
