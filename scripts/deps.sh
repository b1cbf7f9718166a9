#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillory need,
# only when one of them is missing, so a second run costs nothing. Packages named on
# the command line are needed as well (the checks of scripts/check.sh add theirs).
#
# SQLCipher 4 (4.6.1 or newer) is in Debian 13's main archive. Debian 12 ships only
# SQLCipher 3, so there the SQLCipher packages, and nothing else, come from the
# official bookworm-backports suite, which this script adds when it is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  qt6-base-dev qt6-base-private-dev libgl-dev qt6-charts-dev libqt6opengl6-dev
  libsodium-dev libssl-dev libharfbuzz-dev libxlsxwriter-dev libminizip-dev libbenchmark-dev
  unicode-data bzip2
  fonts-noto-cjk fonts-wqy-zenhei qt6-translations-l10n poppler-utils
  xvfb xauth openbox dbus-daemon at-spi2-core python3-pyatspi xdotool imagemagick x11-utils
  "$@"
)
sqlcipher_packages=(libsqlcipher-dev sqlcipher)
sqlcipher_min=4.6.1

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
sqlcipher_missing=()
for p in "${sqlcipher_packages[@]}"; do
  if ! installed "$p" || ! dpkg --compare-versions "$(version_of "$p")" ge "$sqlcipher_min"; then
    sqlcipher_missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ ${#sqlcipher_missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "Need root or sudo to install: ${missing[*]} ${sqlcipher_missing[*]}" >&2
    exit 1
  }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
target=()
if [ ${#sqlcipher_missing[@]} -gt 0 ] && [ "$codename" = bookworm ]; then
  target=(-t bookworm-backports)
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding Debian's bookworm-backports suite for SQLCipher $sqlcipher_min"
    $sudo tee /etc/apt/sources.list.d/bookworm-backports.sources >/dev/null <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
fi

echo "Installing missing packages: ${missing[*]} ${sqlcipher_missing[*]}"
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
if [ ${#sqlcipher_missing[@]} -gt 0 ]; then
  # Only these packages are taken from the backports suite; everything else stays Debian 12's.
  $sudo apt-get install -y -qq --no-install-recommends "${target[@]}" "${sqlcipher_missing[@]}"
  for p in "${sqlcipher_missing[@]}"; do
    if ! dpkg --compare-versions "$(version_of "$p")" ge "$sqlcipher_min"; then
      echo "$p $(version_of "$p") is installed, but Quillory needs SQLCipher $sqlcipher_min or newer" >&2
      exit 1
    fi
  done
fi
