#!/usr/bin/env bash
# Regenerates the screenshots of the README and the guides: the program on
# the demonstration data (scripts/demo.sh prepares it), on a virtual screen of
# 1280x800 with openbox; each capture is the window with its frame, checked
# before it is written (scripts/ecran.sh).
#
#   bash scripts/captures.sh [DOSSIER]    (default: docs)
#
# The environment of scripts/demo.sh applies (DEMO_COMPILER=0, DEMO_PORT...).
set -euo pipefail

DOSSIER=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../docs}")
# shellcheck source=scripts/demo.sh
source "$(dirname "${BASH_SOURCE[0]}")/demo.sh"

# FICHIER [TOUCHE...]: the keys (xdotool names: ctrl+f, Down, a...) typed in
# the window as the previous capture left it, then its capture.
capturer() {
    local fichier=$DOSSIER/$1
    shift
    ecran_capturer "$fichier" "$@" || exit 1
    echo "${0##*/}: $fichier"
}

demo_preparer
demo_ecran_virtuel

capturer fenetre.png
# From Quitter: Valider, the stations, the tabs; two pages on; "Disponible",
# then a find in it.
capturer recherche.png Tab Tab Tab Right Right Tab ctrl+f p a i n
# The copy dialog, from the station list's menu (Escape closes the find, two
# Shift+Tab lead back to the stations); a find in it, and a target checked.
xdotool windowactivate --sync "$ECRAN_FENETRE" key --clearmodifiers --delay 150 \
    Escape shift+Tab shift+Tab Menu Return
ecran_attendre_fenetre "Copier la configuration" || exit 1
capturer copie.png c h a Tab space
# The configurations of a sector, by Ctrl+U from "Utilisé" (Escape closes the
# copy dialog; from the stations, Tab reaches the tabs, Left twice the sector
# page, Tab twice its "Utilisé").
xdotool windowactivate --sync "$ECRAN_FENETRE" key --clearmodifiers Escape
ecran_attendre_fenetre "Configuration" || exit 1
xdotool windowactivate --sync "$ECRAN_FENETRE" key --clearmodifiers --delay 150 Tab Left Left Tab Tab ctrl+u
ecran_attendre_fenetre "Configurations de .*" || exit 1
capturer utilisations.png

ecran_arreter_programme || exit 1
