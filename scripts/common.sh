# Shared by run.sh and test.sh: configures and builds one build tree with ccache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

plenora_build() { # <build dir> <build type> [extra cmake args...]
    local dir="$1" type="$2"
    shift 2
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" --parallel "${PLENORA_JOBS:-$(nproc)}"
}

plenora_run_tests() { # <build dir> [ctest args...]: runs the tree's tests headless
    local dir="$1"
    shift
    export QT_QPA_PLATFORM=offscreen
    export QTWEBENGINE_DISABLE_SANDBOX=1
    XDG_RUNTIME_DIR="$(mktemp -d)"
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    cd "$dir"
    ctest --output-on-failure --parallel "${PLENORA_JOBS:-$(nproc)}" "$@"
}
