#!/usr/bin/env bash
# One command on a fresh Debian machine: install, build, start a private
# Firebird with demonstration data, write the config file, run the program.
#
#   bash scripts/demo.sh
#
# Environment:
#   DEMO_GARDER_SERVEUR=1  leave the private server running at the end
#   DEMO_COMPILER=0        skip installer and build (use the existing binaries)
#   DEMO_BUILD=DIR         with DEMO_COMPILER=0: folder of the binaries (default: build)
#   DEMO_PORT=N            server port (default: 30550)
#   DEMO_ATTENTE=S         seconds before the screenshot without a display (default: 3)
set -euo pipefail

RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$RACINE"

PORT=${DEMO_PORT:-30550}
BUILD=${DEMO_BUILD:-build}
ATTENTE=${DEMO_ATTENTE:-3}
DEMO=$RACINE/.demo
SERVEUR=$DEMO/serveur
FICHIER_MDP=$DEMO/motdepasse
PROGRAMDATA_DEMO=$DEMO/programdata
CONF=$PROGRAMDATA_DEMO/Zelvor\ System/zelvorKT4.conf
CAPTURE=$DEMO/capture.png
FB=$RACINE/scripts/fbserveur.sh

erreur() { echo "demo.sh: $*" >&2; exit 1; }

if [[ ${DEMO_COMPILER:-1} != 0 ]]; then
    # Only what the demo runs: tests and benchmark are left to scripts/tests.sh.
    bash scripts/installer.sh demo
    [[ -f CMakeLists.txt ]] || erreur "CMakeLists.txt absent: rien à compiler"
    cmake --preset release
    cmake --build --preset release -j2
    BUILD=build
fi
PROGRAMME=$BUILD/configuration-pda
BROUILLEUR=$BUILD/brouiller-motdepasse
[[ -x $PROGRAMME ]] || erreur "$PROGRAMME introuvable (compilation échouée ?)"
[[ -x $BROUILLEUR ]] || erreur "$BROUILLEUR introuvable (compilation échouée ?)"

mkdir -p "$DEMO"
chmod 700 "$DEMO"
if [[ ! -s $FICHIER_MDP ]]; then
    mdp=
    while (( ${#mdp} < 24 )); do
        mdp+=$(head -c 256 /dev/urandom | tr -dc 'A-Za-z0-9')
    done
    (umask 077 && printf '%s\n' "${mdp:0:24}" >"$FICHIER_MDP")
fi
chmod 600 "$FICHIER_MDP"
FB_MOTDEPASSE=$(head -n 1 "$FICHIER_MDP")
export FB_MOTDEPASSE

arreter_serveur() {
    if [[ ${DEMO_GARDER_SERVEUR:-0} == 1 ]]; then
        echo "demo.sh: serveur laissé en marche (scripts/fbserveur.sh arreter .demo/serveur pour l'arrêter)"
    else
        "$FB" arreter "$SERVEUR" || true
    fi
}
trap arreter_serveur EXIT

"$FB" demarrer "$SERVEUR" "$PORT" -

# Loaded once; the file is a single transaction, a failed load leaves nothing.
if [[ ! -f $SERVEUR/demo-chargee ]]; then
    "$FB" isql "$SERVEUR" "$PORT" - -q -bail -ch UTF8 -i "$RACINE/sql/demo.sql"
    touch "$SERVEUR/demo-chargee"
    echo "demo.sh: données de démonstration chargées"
fi

brouille=$(printf '%s\n' "$FB_MOTDEPASSE" | "$BROUILLEUR") \
    || erreur "$BROUILLEUR a échoué"
[[ -n $brouille ]] || erreur "$BROUILLEUR n'a rien écrit"
mkdir -p "$(dirname "$CONF")"
(
    umask 077
    printf '[Serveur0]\nIPServeur=127.0.0.1/%s\nMotDePasse=%s\n' "$PORT" "$brouille" >"$CONF.tmp"
)
mv -f "$CONF.tmp" "$CONF"
echo "demo.sh: configuration écrite dans $CONF"

export PROGRAMDATA=$PROGRAMDATA_DEMO
if [[ -n ${DISPLAY:-} ]]; then
    "$PROGRAMME"
else
    rm -f "$CAPTURE"
    export XDG_RUNTIME_DIR=$DEMO/xdg
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # xvfb-run's default screen is 640x480x8: too small, and 8-bit colours.
    # A window manager draws the window's frame and title, as on a desktop.
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        openbox --sm-disable >/dev/null 2>&1 & wm=$!
        "$1" & pid=$!
        sleep "$2"
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"; echo "demo.sh: le programme a quitté avant la capture (code $?)" >&2; kill "$wm"; exit 1
        fi
        import -frame -window Configuration "$3" || import -window root "$3"
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then
            echo "demo.sh: le programme ne s'\''arrête pas sur SIGTERM" >&2; kill -KILL "$pid"
        fi
        wait "$pid" 2>/dev/null || true
        kill "$wm" 2>/dev/null || true
    ' capture "$PROGRAMME" "$ATTENTE" "$CAPTURE"
    [[ -s $CAPTURE ]] || erreur "pas de capture d'écran"
    echo "demo.sh: pas d'affichage (DISPLAY vide): capture d'écran de la fenêtre dans $CAPTURE"
fi
