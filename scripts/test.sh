#!/usr/bin/env bash
# Builds everything when something changed and runs every test (window tests run offscreen,
# the accessibility walk on a private X display of its own).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The tests also read the Excel export back with LibreOffice, and list a workbook's parts.
"$root/scripts/deps.sh" libreoffice-calc-nogui unzip
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"
