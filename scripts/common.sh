# Shared by ./run-station and ./run-tests: Debian packages and the build.
# shellcheck shell=bash
set -euo pipefail

KORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building the station needs.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev
    libqcustomplot-dev libgtest-dev libgmock-dev libbenchmark-dev libmosquitto-dev libsystemd-dev
    fonts-dejavu-core fonts-liberation fonts-urw-base35 fonts-wine qt6-translations-l10n)

# Installs the packages that are missing (through sudo when not root). Idempotent.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# configure_build DIR [cmake options...]: configures once, builds every time. Where ccache is
# installed every compile goes through it, so a build of sources compiled before (in another
# build folder, or in another clone: paths are hashed relative to the tree) takes the objects
# from the cache instead of compiling them again.
configure_build() {
    local dir=$1
    shift
    local launcher=()
    if command -v ccache >/dev/null; then
        export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$KORVEL_ROOT}
        export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
        # Headers the build generates are newer than the compile that reads them has started by
        # ccache's clock, which would send every object that includes one through the
        # preprocessor before the cache is asked: their content is hashed anyway.
        export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$KORVEL_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

jobs() { nproc 2>/dev/null || echo 2; }
