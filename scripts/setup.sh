#!/usr/bin/env bash
# Installs what a fresh Debian 12 lacks to build and test the project.
# Packages already present are skipped; apt-get runs only when something is missing.
set -euo pipefail

# groff-base: the installation test renders the manual pages.
# libisal-dev, libzstd-dev, libbz2-dev, liblzma-dev, liblz4-dev: gzip (ISA-L
# inflate), zstd, bzip2, xz and lz4 logs are decompressed as they are read;
# zlib1g-dev: the tests make their gzip fixtures with it.
# libpcre2-dev, libhyperscan-dev: regular-expression terms. Hyperscan is
# built for amd64 only; elsewhere its portable fork Vectorscan serves, where
# Debian has it, and without either the build scans with PCRE2 alone.
want=(g++ cmake ninja-build libgtest-dev libgmock-dev pkg-config groff-base libisal-dev libzstd-dev
      libbz2-dev liblzma-dev liblz4-dev zlib1g-dev libpcre2-dev)
case "$(dpkg --print-architecture)" in
    amd64) want+=(libhyperscan-dev) ;;
    arm64 | ppc64el) want+=(libvectorscan-dev) ;;
esac
if [ "${TALLYROOK_WITH_UI:-1}" = 1 ]; then
    # qt6-charts-dev (with the OpenGL development files it needs): the counts
    # view's bar chart.
    want+=(qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev xvfb xauth)
    # The icon's PNG sizes are rendered from its SVG at configure time; the
    # installation test validates the desktop entry and the AppStream file.
    want+=(librsvg2-bin desktop-file-utils appstream)
fi
want+=("$@")

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
