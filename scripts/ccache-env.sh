# Sourced by the build scripts: ccache's results are found again from any clone of the
# project, wherever it lies. Paths below the clone are hashed relative to it, and the
# folder a compile runs in is left out of the hash (debug information then names paths
# relative to the build folder).
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
