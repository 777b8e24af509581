# Shared by tools/run.sh and tools/test.sh: installs the Debian packages the
# build needs (only when one is missing) and builds the tree with all cores.
# The Duktape library is built from Debian's source with the program: the
# first build fetches it (tools/duktape-source.sh, which needs dpkg-dev) into
# a cache folder that later builds reuse.

NORVELA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NORVELA_BUILD=${NORVELA_BUILD:-$NORVELA_ROOT/build}

NORVELA_PACKAGES=(
    qtbase5-dev libqt5sql5-sqlite libqt5sql5-psql libqt5xmlpatterns5-dev libqt5svg5
    cmake gcc g++ ninja-build ccache dpkg-dev xz-utils postgresql fonts-dejavu-core fonts-liberation2
    xvfb xauth poppler-utils libxml2-utils zbar-tools qttranslations5-l10n
    clang libclang-rt-14-dev libxml2-dev libpq-dev
)

norvela_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

norvela_install_packages() {
    local missing=() package
    for package in "${NORVELA_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    norvela_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    norvela_as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# norvela_build [build dir] [extra cmake arguments...]
norvela_build() {
    local dir=$1
    shift
    cmake -S "$NORVELA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}
