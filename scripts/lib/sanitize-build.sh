#!/usr/bin/env bash
# Builds the given targets in build-sanitize: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer on every file (and libFuzzer's coverage), shared by the
# sanitizer run of the unit tests and the fuzz targets, so the code is compiled once.
#
#   scripts/lib/sanitize-build.sh unit_tests fuzz_targets
set -euo pipefail
cd "$(dirname "$0")/../.."

# -O1 and line tables only: the sanitizers' usual level, a sixth less compile time than
# -O2 -g, and stack traces still name the lines.
cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DDIALWISE_SANITIZE=ON \
  -DDIALWISE_WERROR=ON -DDIALWISE_TESTS=ON >/dev/null
cmake --build build-sanitize -j2 --target "$@"
