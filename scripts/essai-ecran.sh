#!/usr/bin/env bash
# Checks that scripts/ecran.sh writes a capture only of a window really shown
# and painted: real windows on its virtual screen (ImageMagick's display
# showing a picture) that never come, stay black or uniform, come late, or
# whose program ends first. Each failure must be reported in French, with a
# non-zero status, and leave no file where the capture was asked.
#
#   bash scripts/essai-ecran.sh
set -euo pipefail

RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/ecran.sh
source "$RACINE/scripts/ecran.sh"

TRAVAIL=$(mktemp -d "${TMPDIR:-/tmp}/essai-ecran.XXXXXX")
trap 'ecran_fermer; rm -rf -- "$TRAVAIL"' EXIT
echec=0
echouer() { echo "essai-ecran.sh: ÉCHEC: $*" >&2; echec=1; }

# A picture shown as a window titled like the program's.
montrer() { exec display -title Configuration "$@"; }
convert -size 950x600 xc:black "$TRAVAIL/noir.png"
convert -size 950x600 xc:'#efefef' "$TRAVAIL/uni.png"
# The README's screenshot: a real window's content.
VRAIE=$RACINE/docs/fenetre.png

ecran_ouvrir

# CAS ATTENDU DELAI COMMANDE...: ATTENDU is "capture" or the start of the
# error message.
essayer() {
    local cas=$1 attendu=$2 delai=$3 capture=$TRAVAIL/capture.png sortie=$TRAVAIL/erreurs code=0
    shift 3
    rm -f "$capture"
    ECRAN_DELAI=$delai
    ecran_lancer "$@"
    { ecran_attendre_fenetre Configuration && ecran_capturer "$capture"; } 2>"$sortie" || code=$?
    ecran_arreter_programme 2>/dev/null || true
    if [[ $attendu == capture ]]; then
        (( code == 0 )) || { echouer "$cas: refusé ($(<"$sortie"))"; return; }
        local l h
        read -r l h <<<"$(identify -format '%w %h' "$capture")"
        (( l > 952 && h > 629 )) || { echouer "$cas: capture de ${l}x$h, sans la fenêtre entière et son cadre"; return; }
        echo "essai-ecran.sh: $cas: capture ${l}x$h"
    else
        (( code != 0 )) || { echouer "$cas: accepté"; return; }
        [[ ! -e $capture ]] || echouer "$cas: un fichier a été écrit malgré l'échec"
        grep -qF "$attendu" "$sortie" || { echouer "$cas: message inattendu: $(<"$sortie")"; return; }
        echo "essai-ecran.sh: $cas: refusé: $(<"$sortie")"
    fi
}

essayer "aucune fenêtre" "aucune fenêtre « Configuration » après 3 s" 3 sleep 600
essayer "fenêtre noire" "la fenêtre est restée vide après 3 s" 3 montrer "$TRAVAIL/noir.png"
essayer "fenêtre unie" "la fenêtre est restée vide après 3 s" 3 montrer "$TRAVAIL/uni.png"
essayer "programme arrêté" "le programme s'est arrêté avant la capture" 3 false
# Later than the 3 s the demo once waited.
# shellcheck disable=SC2016 # $0 is the inner shell's
essayer "fenêtre tardive" capture 15 bash -c 'sleep 4; exec display -title Configuration "$0"' "$VRAIE"

(( echec == 0 )) || exit 1
echo "essai-ecran.sh: réussi"
