#!/usr/bin/env bash
# Installs, with apt-get, every Debian package needed to build, test and run
# configuration-pda. Does nothing when they are all installed already.
set -euo pipefail

PAQUETS=(
    # build
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev
    firebird-dev libfbclient2
    # private servers (scripts/fbserveur.sh), isql-fb
    firebird3.0-server firebird3.0-utils util-linux coreutils
    # run: Qt's own French texts, the window's font
    qt6-translations-l10n fonts-crosextra-carlito
    # run without a display, screenshots
    qt6-qpa-plugins xvfb xauth openbox imagemagick
    # fuzzing (scripts/fuzz.sh)
    clang libclang-rt-14-dev libfuzzer-14-dev
)

# One dpkg-query call: it names only the packages dpkg knows about.
declare -A installe=()
while read -r nom etat; do
    [[ $etat == "install ok installed" ]] && installe[${nom%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PAQUETS[@]}" 2>/dev/null || true)
manquants=()
for p in "${PAQUETS[@]}"; do
    [[ -n ${installe[$p]:-} ]] || manquants+=("$p")
done

if (( ${#manquants[@]} == 0 )); then
    echo "installer.sh: tous les paquets sont déjà installés"
    exit 0
fi
echo "installer.sh: à installer: ${manquants[*]}"

SUDO=()
if (( EUID != 0 )); then
    command -v sudo >/dev/null || { echo "installer.sh: root ou sudo requis" >&2; exit 1; }
    SUDO=(sudo)
fi

# Keep package scripts from starting the system Firebird service: only
# private instances on their own ports are used.
POLICY=/usr/sbin/policy-rc.d
if [[ ! -e $POLICY ]]; then
    printf '#!/bin/sh\nexit 101\n' | "${SUDO[@]}" tee "$POLICY" >/dev/null
    "${SUDO[@]}" chmod 755 "$POLICY"
    trap '"${SUDO[@]}" rm -f "$POLICY"' EXIT
fi

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${manquants[@]}"
