#!/usr/bin/env bash
# Builds a release in build-package/ (PACKAGE_BUILD_DIR to change it) with
# Debian's build flags, runs every test, makes the Debian package with CPack
# (its dependencies found by dpkg-shlibdeps) and checks it with lintian, which
# must report no error. The last line printed is the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev lintian file >&2
dir=${PACKAGE_BUILD_DIR:-build-package}

# Hardened, as Debian builds its own packages; -O3 of the release type comes
# after these flags and wins over their -O2.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$dir" -j "$(nproc)" >&2
QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" >&2

rm -f "$dir"/tallyrook_*.deb
(cd "$dir" && cpack -G DEB) >&2
deb=$(ls "$dir"/tallyrook_*.deb)
deb=$(realpath "$deb")
echo "package.sh: lintian $deb" >&2
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
echo "$deb"
