# Shared by the benchmark scripts (sourced): where the repository, the build
# and the sample documents are, a median and a clock, the optimised build,
# and the generated document tree.
#
# Environment: BUILD_DIR (default build), SAMPLES (the sample documents,
# default ../shared/corpus beside the repository).
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
samples=${SAMPLES:-$repo/../shared/corpus}

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
now() { date +%s.%N; }

# The build: benchmarks on, optimised (configured once).
configure_bench_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURN_BENCH=ON
  fi
}

# The inputs in folder $1, built once and deterministic: list.txt and LIST.ndb
# (the signatures), corpus/ (2000 documents), built/ (the builder's samples).
make_bench_corpus() {
  local work=$1
  if [ ! -f "$work/corpus.done" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    "$build/bin/zurn-samples" "$work/built" >/dev/null
    python3 "$repo/bench/make_compare_corpus.py" "$repo/data/signatures.txt" "$samples" "$work" \
      "$work/built" >"$work/corpus.done"
  fi
}
