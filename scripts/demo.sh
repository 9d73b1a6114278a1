#!/usr/bin/env bash
# One command on a fresh Debian machine: install, build, start a private
# Firebird with demonstration data, write the config file, run the program.
#
#   bash scripts/demo.sh
#
# Without a display the program runs on a private virtual screen until its
# window is up and painted, a checked capture of it is saved in
# .demo/capture.png, and it is ended by SIGTERM.
#
# Environment:
#   DEMO_GARDER_SERVEUR=1  leave the private server running at the end
#   DEMO_COMPILER=0        skip installer and build (use the existing binaries)
#   DEMO_BUILD=DIR         with DEMO_COMPILER=0: folder of the binaries (default: build)
#   DEMO_PORT=N            server port (default: 30550)
#   ECRAN_DELAI=S          without a display: limit for the window to come up painted (default: 90)
#
# scripts/captures.sh sources this file for demo_preparer and demo_ecran_virtuel.
set -euo pipefail

RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$RACINE"
# shellcheck source=scripts/ecran.sh
source "$RACINE/scripts/ecran.sh"

PORT=${DEMO_PORT:-30550}
BUILD=${DEMO_BUILD:-build}
DEMO=$RACINE/.demo
SERVEUR=$DEMO/serveur
FICHIER_MDP=$DEMO/motdepasse
PROGRAMDATA_DEMO=$DEMO/programdata
CONF=$PROGRAMDATA_DEMO/Zelvor\ System/zelvorKT4.conf
CAPTURE=$DEMO/capture.png
FB=$RACINE/scripts/fbserveur.sh
TITRE=Configuration

erreur() { echo "${0##*/}: $*" >&2; exit 1; }

arreter_serveur() {
    if [[ ${DEMO_GARDER_SERVEUR:-0} == 1 ]]; then
        echo "${0##*/}: serveur laissé en marche (scripts/fbserveur.sh arreter .demo/serveur pour l'arrêter)"
    else
        "$FB" arreter "$SERVEUR" || true
    fi
}

nettoyer() {
    ecran_fermer
    arreter_serveur
}

# Installs and builds (unless DEMO_COMPILER=0), starts the private server with
# the demonstration data and writes the configuration file; then PROGRAMME is
# the program to run, PROGRAMDATA points at that file, and the server stops
# at exit.
demo_preparer() {
    if [[ ${DEMO_COMPILER:-1} != 0 ]]; then
        # Only what the demo runs: tests and benchmark are left to scripts/tests.sh.
        bash scripts/installer.sh demo
        [[ -f CMakeLists.txt ]] || erreur "CMakeLists.txt absent: rien à compiler"
        cmake --preset release
        cmake --build --preset release -j2
        BUILD=build
    fi
    PROGRAMME=$BUILD/configuration-pda
    local brouilleur=$BUILD/brouiller-motdepasse
    [[ -x $PROGRAMME ]] || erreur "$PROGRAMME introuvable (compilation échouée ?)"
    [[ -x $brouilleur ]] || erreur "$brouilleur introuvable (compilation échouée ?)"

    mkdir -p "$DEMO"
    chmod 700 "$DEMO"
    if [[ ! -s $FICHIER_MDP ]]; then
        local mdp=
        while (( ${#mdp} < 24 )); do
            mdp+=$(head -c 256 /dev/urandom | tr -dc 'A-Za-z0-9')
        done
        (umask 077 && printf '%s\n' "${mdp:0:24}" >"$FICHIER_MDP")
    fi
    chmod 600 "$FICHIER_MDP"
    FB_MOTDEPASSE=$(head -n 1 "$FICHIER_MDP")
    export FB_MOTDEPASSE

    trap nettoyer EXIT
    "$FB" demarrer "$SERVEUR" "$PORT" -

    # Loaded once; the file is a single transaction, a failed load leaves nothing.
    if [[ ! -f $SERVEUR/demo-chargee ]]; then
        "$FB" isql "$SERVEUR" "$PORT" - -q -bail -ch UTF8 -i "$RACINE/sql/demo.sql"
        touch "$SERVEUR/demo-chargee"
        echo "${0##*/}: données de démonstration chargées"
    fi

    local brouille
    brouille=$(printf '%s\n' "$FB_MOTDEPASSE" | "$brouilleur") || erreur "$brouilleur a échoué"
    [[ -n $brouille ]] || erreur "$brouilleur n'a rien écrit"
    mkdir -p "$(dirname "$CONF")"
    (
        umask 077
        printf '[Serveur0]\nIPServeur=127.0.0.1/%s\nMotDePasse=%s\n' "$PORT" "$brouille" >"$CONF.tmp"
    )
    mv -f "$CONF.tmp" "$CONF"
    echo "${0##*/}: configuration écrite dans $CONF"
    export PROGRAMDATA=$PROGRAMDATA_DEMO
}

# The program on a virtual screen, until its window is up and painted.
demo_ecran_virtuel() {
    ecran_ouvrir || exit 1
    ecran_lancer "$PROGRAMME"
    ecran_attendre_fenetre "$TITRE" || exit 1
}

demo_principal() {
    # An earlier run's capture must not pass for this one's.
    rm -f "$CAPTURE"
    demo_preparer
    if [[ -n ${DISPLAY:-} ]]; then
        "$PROGRAMME"
        return
    fi
    echo "${0##*/}: pas d'affichage (DISPLAY vide): le programme tourne sur un écran virtuel"
    demo_ecran_virtuel
    ecran_capturer "$CAPTURE" || exit 1
    echo "${0##*/}: capture d'écran de la fenêtre dans $CAPTURE"
    ecran_arreter_programme || exit 1
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    demo_principal
fi
