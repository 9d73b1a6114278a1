#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that configuration-pda needs.
# Does nothing when they are all installed already.
#
#   installer.sh          everything: build, tests, benchmark, demo, package
#   installer.sh demo     build and run the program only (scripts/demo.sh)
#   installer.sh paquet   build the program and its Debian package, check the package
#                         (scripts/paquet.sh, scripts/essai-paquet.sh)
set -euo pipefail

CONSTRUCTION=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    firebird-dev libfbclient2
)
# private servers (scripts/fbserveur.sh), isql-fb
SERVEUR=(firebird3.0-server firebird3.0-utils util-linux coreutils)
# run: Qt's own French texts, the window's font
EXECUTION=(qt6-translations-l10n fonts-crosextra-carlito)
# run without a display, screenshots; xdotool finds the window and drives the
# real program from outside (demo, screenshots, tests)
AFFICHAGE=(qt6-qpa-plugins xvfb xauth openbox imagemagick xdotool)
# tests: GoogleTest; a session bus, the accessibility bus and a screen
# reader's library read the real program (soutien/Bureau.h, soutien/lecteur.py),
# and Orca reads it as operators hear it (soutien/Orca.h); the link check
# (scripts/liens.py); fuzzing and sanitizers (scripts/fuzz.sh, scripts/sanitiseurs.sh);
# the compiler cache CI's two runs of the tests share (.ci/run); LibreOffice
# Calc without a display saves an export again as a spreadsheet program does
# (tests/test_tableur.cpp)
TESTS=(libgtest-dev libgmock-dev dbus-daemon dbus-bin at-spi2-core python3 python3-pyatspi orca
       clang libclang-rt-14-dev libfuzzer-14-dev ccache libreoffice-calc-nogui)
# CPack's shlibdeps; the package's checks (scripts/essai-paquet.sh): desktop
# entry, lintian, AppStream metainfo, manual pages, the installed guides' links
PAQUET=(dpkg-dev file desktop-file-utils lintian appstream man-db groff-base python3)

case ${1:-tout} in
    tout)   PAQUETS=("${CONSTRUCTION[@]}" "${SERVEUR[@]}" "${EXECUTION[@]}" "${AFFICHAGE[@]}" "${TESTS[@]}" "${PAQUET[@]}") ;;
    demo)   PAQUETS=("${CONSTRUCTION[@]}" "${SERVEUR[@]}" "${EXECUTION[@]}" "${AFFICHAGE[@]}") ;;
    paquet) PAQUETS=("${CONSTRUCTION[@]}" "${PAQUET[@]}") ;;
    *)      echo "usage: installer.sh [demo|paquet]" >&2; exit 2 ;;
esac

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
