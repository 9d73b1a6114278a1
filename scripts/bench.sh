#!/usr/bin/env bash
# Builds in Release and runs the benchmarks against private Firebird servers
# of their own, stopped at the end whatever happens: bench_pda (loads, moves
# and saves without the window), then bench_fenetre (the window offscreen, the
# program's memory, Orca reading it, ten times the articles), which also needs
# a second server on an empty database and an X server of its own (Xvfb), on
# which it drives the real program by its keys; then bench_diffusion (export,
# import and copy), and bench_utilisations (one article across every
# configuration, in its dialog offscreen).
#
#   bash scripts/bench.sh [DOSSIER [ESSAIS]]
#
# DOSSIER keeps the first server's folder and its filled database for the next
# run; without it everything lives in a temporary folder removed at the end.
# The second server always starts empty in a temporary folder.
# Environment: BENCH_PORT=N first port tried (default 30700);
#   BENCH_CPU_SERVEUR=N pins the servers to CPU N and the benchmarks to the
#   others, for runs that do not depend on where the scheduler puts them;
#   BENCH_ENREGISTREMENT_SEUL=1 runs only bench_pda's saves of 100,000 changes;
#   BENCH_FENETRE_ENREGISTREMENT_SEUL=1 only bench_fenetre's, from the window;
#   BENCH_ELEMENT_SEUL=1 runs only bench_diffusion's article added to and
#   removed from every configuration.
set -euo pipefail
RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$RACINE"
FB=$RACINE/scripts/fbserveur.sh

cmake --preset tests >/dev/null
cmake --build --preset tests -j2 --target bench_pda bench_fenetre bench_diffusion bench_utilisations configuration-pda

DOSSIER=${1:-}
ESSAIS=${2:-7}
TEMPORAIRE=0
DEMARRE=0
TRAVAIL=
ENFANT=
XVFB=
nettoyer() {
    if [[ -n $ENFANT ]]; then
        kill -TERM "$ENFANT" 2>/dev/null || true
        wait "$ENFANT" 2>/dev/null || true
    fi
    if [[ -n $XVFB ]]; then
        kill -TERM "$XVFB" 2>/dev/null || true
        wait "$XVFB" 2>/dev/null || true
    fi
    if [[ -n $TRAVAIL ]]; then
        bash "$FB" arreter "$TRAVAIL/serveur" >/dev/null || true
        rm -rf -- "$TRAVAIL"
    fi
    if (( DEMARRE )); then bash "$FB" arreter "$DOSSIER" >/dev/null || true; fi
    if (( TEMPORAIRE )); then rm -rf -- "$DOSSIER"; fi
}
trap nettoyer EXIT
trap 'exit 130' INT TERM

if [[ -z $DOSSIER ]]; then
    TEMPORAIRE=1
    DOSSIER=$(mktemp -d "${TMPDIR:-/tmp}/bench_pda.XXXXXX")
fi
# The second server, the runtime folder of the offscreen runs and the
# programs' temporary files: all gone with this folder, however they end.
TRAVAIL=$(mktemp -d "${TMPDIR:-/tmp}/bench_fenetre.XXXXXX")
DOSSIER2=$TRAVAIL/serveur
export XDG_RUNTIME_DIR=$TRAVAIL/xdg TMPDIR=$TRAVAIL/tmp
mkdir -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"

# In the background, so that a signal runs the trap at once and stops it.
lancer() {
    local code=0
    "$@" &
    ENFANT=$!
    wait "$ENFANT" || code=$?
    ENFANT=
    return "$code"
}

port_ouvert() { timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null; }
# The first free port from $1 on, other than $2.
port_libre() {
    local p=$1
    while [[ $p == "${2:-}" ]] || port_ouvert "$p"; do
        (( p++ < $1 + 100 )) || { echo "bench.sh: aucun port libre" >&2; return 1; }
    done
    echo "$p"
}
PORT=$(port_libre "${BENCH_PORT:-30700}")
PORT2=$(port_libre $(( PORT + 1 )) "$PORT")

FB_MOTDEPASSE=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export FB_MOTDEPASSE
# A folder of ours is stopped even after a failed start; one given is stopped
# only once started, so that a failure never stops someone else's instance.
if (( TEMPORAIRE )); then DEMARRE=1; fi
bash "$FB" demarrer "$DOSSIER" "$PORT" -
DEMARRE=1
bash "$FB" demarrer "$DOSSIER2" "$PORT2" -
echo "machine : $(nproc) cœurs, $(uname -r) ; charge : $(cut -d' ' -f1-3 /proc/loadavg)"
EPINGLE=()
if [[ -n ${BENCH_CPU_SERVEUR:-} ]]; then
    for d in "$DOSSIER" "$DOSSIER2"; do
        taskset -a -p -c "$BENCH_CPU_SERVEUR" "$(<"$d/firebird.pid")" >/dev/null
    done
    AUTRES=$(seq 0 $(( $(nproc) - 1 )) | grep -vx "$BENCH_CPU_SERVEUR" | paste -sd,)
    EPINGLE=(taskset -c "$AUTRES")
    echo "serveurs sur le CPU $BENCH_CPU_SERVEUR, bancs sur $AUTRES"
fi
if [[ -n ${BENCH_ELEMENT_SEUL:-} ]]; then
    BENCH_ELEMENT_SEUL=1 lancer "${EPINGLE[@]}" build/bench/bench_diffusion "$DOSSIER" "$PORT" "$ESSAIS"
    echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
if [[ -z ${BENCH_FENETRE_ENREGISTREMENT_SEUL:-} ]]; then
    lancer "${EPINGLE[@]}" build/bench/bench_pda "$DOSSIER" "$PORT" "$ESSAIS"
    echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if [[ -n ${BENCH_ENREGISTREMENT_SEUL:-} ]]; then exit 0; fi
# The X server: Xvfb writes the display number it took on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$TRAVAIL/affichage" 2>"$TRAVAIL/xvfb.log" &
XVFB=$!
for (( i = 0; i < 100; i++ )); do [[ -s $TRAVAIL/affichage ]] && break; sleep 0.1; done
[[ -s $TRAVAIL/affichage ]] || { echo "bench.sh: Xvfb ne démarre pas" >&2; cat "$TRAVAIL/xvfb.log" >&2; exit 1; }
lancer env DISPLAY=":$(<"$TRAVAIL/affichage")" QT_QPA_PLATFORM=offscreen "${EPINGLE[@]}" \
    build/bench/bench_fenetre "$DOSSIER" "$PORT" "$DOSSIER2" "$PORT2" "$ESSAIS"
echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -n ${BENCH_FENETRE_ENREGISTREMENT_SEUL:-} ]]; then exit 0; fi
lancer "${EPINGLE[@]}" build/bench/bench_diffusion "$DOSSIER" "$PORT" "$ESSAIS"
echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"
lancer env QT_QPA_PLATFORM=offscreen "${EPINGLE[@]}" build/bench/bench_utilisations "$DOSSIER" "$PORT" "$ESSAIS"
echo "charge : $(cut -d' ' -f1-3 /proc/loadavg)"
