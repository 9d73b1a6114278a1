#!/usr/bin/env bash
# Builds the Debian package of configuration-pda (Release) into build/paquet/.
#
#   bash scripts/paquet.sh
#   sudo apt-get install ./build/paquet/configuration-pda_*.deb
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/installer.sh paquet
# The package holds neither tests nor benchmark: no need to build the tests.
cmake --preset paquet
cmake --build --preset paquet -j2
rm -f build/paquet/*.deb
(cd build && cpack -G DEB)
