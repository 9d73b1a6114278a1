#!/usr/bin/env bash
# Installs what is missing, builds in build/ (Release) and runs the tests.
# The test binaries start their own private servers (scripts/fbserveur.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/installer.sh
cmake --preset tests
cmake --build --preset tests -j2
ctest --preset tests
