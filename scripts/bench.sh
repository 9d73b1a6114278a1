#!/usr/bin/env bash
# Builds in Release and runs bench_pda against a private Firebird server of
# its own, stopped at the end whatever happens.
#
#   bash scripts/bench.sh [DOSSIER [ESSAIS]]
#
# DOSSIER keeps the server folder and its filled database for the next run;
# without it everything lives in a temporary folder removed at the end.
# Environment: BENCH_PORT=N first port tried (default 30700);
#   BENCH_CPU_SERVEUR=N pins the server to CPU N and the benchmark to the
#   others, for runs that do not depend on where the scheduler puts them.
set -euo pipefail
RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$RACINE"
FB=$RACINE/scripts/fbserveur.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target bench_pda

if [[ -n ${1:-} ]]; then
    DOSSIER=$1
    TEMPORAIRE=0
else
    DOSSIER=$(mktemp -d "${TMPDIR:-/tmp}/bench_pda.XXXXXX")
    TEMPORAIRE=1
fi
ESSAIS=${2:-7}

DEMARRE=0
nettoyer() {
    if (( DEMARRE )); then bash "$FB" arreter "$DOSSIER" >/dev/null || true; fi
    if (( TEMPORAIRE )); then rm -rf -- "$DOSSIER"; fi
}
trap nettoyer EXIT
trap 'exit 130' INT TERM

port_ouvert() { timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null; }
PORT=${BENCH_PORT:-30700}
while port_ouvert "$PORT"; do
    (( PORT++ < ${BENCH_PORT:-30700} + 100 )) || { echo "bench.sh: aucun port libre" >&2; exit 1; }
done

FB_MOTDEPASSE=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export FB_MOTDEPASSE
# A folder of ours is stopped even after a failed start; one given is stopped
# only once started, so that a failure never stops someone else's instance.
if (( TEMPORAIRE )); then DEMARRE=1; fi
bash "$FB" demarrer "$DOSSIER" "$PORT" -
DEMARRE=1
echo "machine : $(nproc) cœurs, $(uname -r)"
EPINGLE=()
if [[ -n ${BENCH_CPU_SERVEUR:-} ]]; then
    taskset -a -p -c "$BENCH_CPU_SERVEUR" "$(<"$DOSSIER/firebird.pid")" >/dev/null
    AUTRES=$(seq 0 $(( $(nproc) - 1 )) | grep -vx "$BENCH_CPU_SERVEUR" | paste -sd,)
    EPINGLE=(taskset -c "$AUTRES")
    echo "serveur sur le CPU $BENCH_CPU_SERVEUR, banc sur $AUTRES"
fi
"${EPINGLE[@]}" build/bench/bench_pda "$DOSSIER" "$PORT" "$ESSAIS"
