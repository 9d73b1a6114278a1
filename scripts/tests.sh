#!/usr/bin/env bash
# Installs what is missing, builds in build/ (Release) and runs the tests.
# The test binaries start their own private servers (scripts/fbserveur.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/installer.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
