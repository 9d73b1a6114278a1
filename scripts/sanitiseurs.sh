#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-san/ and runs the whole test suite there. The binaries carry their
# sanitizer options (sanitiseurs/options.cpp): any report, leak included,
# fails the test that produced it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset sanitiseurs
cmake --build --preset sanitiseurs -j2
ctest --preset sanitiseurs
