#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-san/ and runs the whole test suite there. The binaries carry their
# sanitizer options (sanitiseurs/options.cpp): any report, leak included,
# fails the test that produced it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDA_SANITISEURS=ON
cmake --build build-san -j2
ctest --test-dir build-san --output-on-failure -j2
