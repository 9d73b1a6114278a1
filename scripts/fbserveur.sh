#!/usr/bin/env bash
# Private Firebird 3 SuperServer instance living in its own folder.
# The system service (port 3050, /var/lib/firebird) is never used.
#
#   fbserveur.sh demarrer DIR PORT MOTDEPASSE
#   fbserveur.sh arreter  DIR
#   fbserveur.sh statut   DIR
#   fbserveur.sh isql     DIR PORT MOTDEPASSE [arguments isql-fb...]
#   fbserveur.sh tuer     DIR        (SIGKILL: a crash, for fault tests)
#
# MOTDEPASSE "-" takes it from $FB_MOTDEPASSE (keeps it off the command line).
# Environment: FB_DELAI_DEMARRAGE (s, default 20), FB_DELAI_ARRET (s, default 10),
# FB_CHIFFREMENT (the server's WireCrypt: Required, Enabled or Disabled;
# Firebird's default, Required, when unset), read by demarrer.
set -euo pipefail

readonly ALIAS=KT4_GESTION
readonly FICHIER_BASE=kt4_gestion.fdb
DOSSIER_SCRIPT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly DOSSIER_SCRIPT
readonly SCHEMA=${FB_SCHEMA:-$DOSSIER_SCRIPT/../sql/schema.sql}
readonly DELAI_DEMARRAGE=${FB_DELAI_DEMARRAGE:-20}
readonly DELAI_ARRET=${FB_DELAI_ARRET:-10}
readonly SERVEUR=${FB_SERVEUR:-/usr/sbin/firebird}
readonly CHIFFREMENT=${FB_CHIFFREMENT:-Required}

erreur() { echo "fbserveur.sh: $*" >&2; exit 1; }

usage() {
    sed -n '5,9s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
    exit 2
}

# Debian's multiarch folder holding plugins/, intl/, lib/, firebird.msg.
dossier_systeme() {
    local d
    if [[ -n ${FB_SYSTEME:-} ]]; then echo "$FB_SYSTEME"; return; fi
    for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /usr/lib64/firebird/3.0; do
        if [[ -f $d/plugins/libEngine12.so ]]; then echo "$d"; return; fi
    done
    erreur "Firebird 3 introuvable (plugins/libEngine12.so): lancer scripts/installer.sh"
}

isql_bin() {
    command -v isql-fb || erreur "isql-fb introuvable: lancer scripts/installer.sh"
}

verifier_port() {
    [[ $1 =~ ^[0-9]+$ ]] && (( $1 >= 1 && $1 <= 65535 )) || erreur "port invalide: '$1'"
    [[ $1 != 3050 ]] || erreur "le port 3050 est celui du service système: en choisir un autre"
}

# The folder ends up in firebird.conf, databases.conf and SQL strings.
dossier_absolu() {
    local d=$1
    [[ -n $d ]] || erreur "dossier vide"
    [[ $d != *[$'#"\n']* ]] || erreur "dossier refusé (caractère # \" ou saut de ligne): $d"
    mkdir -p -- "$d" || erreur "impossible de créer $d"
    (cd -- "$d" && pwd -P)
}

mot_de_passe() {
    if [[ $1 == - ]]; then
        [[ -n ${FB_MOTDEPASSE:-} ]] || erreur "MOTDEPASSE « - » mais FB_MOTDEPASSE est vide"
        printf '%s' "$FB_MOTDEPASSE"
    else
        printf '%s' "$1"
    fi
}

sql_chaine() { local s=${1//\'/\'\'}; printf "'%s'" "$s"; }

port_ouvert() {
    timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null
}

# Prints the pid of the server started in DIR if it is alive.
pid_actif() {
    local dir=$1 pid etat env
    [[ -f $dir/firebird.pid ]] || return 1
    pid=$(<"$dir/firebird.pid") || return 1
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    [[ -r /proc/$pid/stat ]] || return 1
    # A zombie is dead even though kill -0 succeeds.
    etat=$(sed 's/^.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ $etat != Z ]] || return 1
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == firebird ]] || return 1
    # Guard against pid reuse by another instance. The redirection of a
    # process that has just ended fails in the shell itself: its message
    # must go where tr's would.
    if env=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ"); then
        grep -qxF "FIREBIRD=$dir" <<<"$env" || return 1
    fi
    echo "$pid"
}

port_configure() {
    sed -n 's/^[[:space:]]*RemoteServicePort[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$1/firebird.conf" 2>/dev/null | head -n1
}

journal() {
    local dir=$1 f
    for f in "$dir/firebird.log" /var/log/firebird/firebird3.0.log /var/log/firebird/firebird.log; do
        if [[ -s $f && -r $f ]]; then
            echo "--- fin de $f ---" >&2
            tail -n 25 "$f" >&2
        fi
    done
}

isql_embarque() {
    local dir=$1; shift
    FIREBIRD=$dir FIREBIRD_LOCK=$dir/verrous FIREBIRD_TMP=$dir/tmp \
        "$(isql_bin)" -q -bail -user SYSDBA "$@"
}

preparer() {
    local dir=$1 port=$2 motdepasse=$3 sys tmp
    sys=$(dossier_systeme)
    mkdir -p "$dir/tmp" "$dir/verrous" "$dir/intl"
    ln -sfn "$sys/plugins" "$dir/plugins"
    ln -sfn "$sys/lib" "$dir/lib"
    ln -sfn "$sys/firebird.msg" "$dir/firebird.msg"
    ln -sfn "$(readlink -f "$sys/plugins.conf")" "$dir/plugins.conf"
    # A symlinked intl/ makes the server reject ISO8859_1 ("CHARACTER SET
    # ISO8859_1 is not defined"): fbintl.conf resolves the module from $(root).
    cp -f "$sys/intl/libfbintl.so" "$dir/intl/libfbintl.so"
    cp -fL "$sys/intl/fbintl.conf" "$dir/intl/fbintl.conf"

    tmp=$(mktemp "$dir/.conf.XXXXXX")
    cat >"$tmp" <<EOF
# Written by scripts/fbserveur.sh at each start.
ServerMode = Super
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
TempDirectories = $dir/tmp
WireCrypt = $CHIFFREMENT
# 128 MiB of 16 KiB pages, Firebird's default being 32 MiB: the working set
# of a load over a million articles, which the default would read from disk
# again and again.
DefaultDbCachePages = 8192
EOF
    mv -f "$tmp" "$dir/firebird.conf"

    tmp=$(mktemp "$dir/.conf.XXXXXX")
    cat >"$tmp" <<EOF
# Written by scripts/fbserveur.sh at each start.
$ALIAS = $dir/$FICHIER_BASE
security.db = $dir/security3.fdb
{
	RemoteAccess = false
}
EOF
    mv -f "$tmp" "$dir/databases.conf"

    # A security database of our own: no need to read (or lock) the
    # system service's one, and it works without root.
    if [[ ! -f $dir/security3.fdb ]]; then
        rm -f "$dir/security3.fdb.creation"
        echo "CREATE DATABASE $(sql_chaine "$dir/security3.fdb.creation") USER 'SYSDBA';" \
            | isql_embarque "$dir" >/dev/null \
            || erreur "création de la base de sécurité impossible dans $dir"
        mv -f "$dir/security3.fdb.creation" "$dir/security3.fdb"
    fi
    # Set at every start so that the password given always wins. UTF8: a
    # non-ASCII password set through charset NONE is then refused at login.
    printf 'CREATE OR ALTER USER SYSDBA PASSWORD %s USING PLUGIN Srp;\nCOMMIT;\n' \
        "$(sql_chaine "$motdepasse")" \
        | isql_embarque "$dir" -ch UTF8 "$dir/security3.fdb" >/dev/null \
        || erreur "impossible de fixer le mot de passe SYSDBA dans $dir/security3.fdb"

    if [[ ! -f $dir/$FICHIER_BASE ]]; then
        [[ -r $SCHEMA ]] || erreur "schéma introuvable: $SCHEMA"
        rm -f "$dir/$FICHIER_BASE.creation"
        {
            echo "CREATE DATABASE $(sql_chaine "$dir/$FICHIER_BASE.creation") USER 'SYSDBA' DEFAULT CHARACTER SET ISO8859_1;"
            cat "$SCHEMA"
            echo "COMMIT;"
        } | isql_embarque "$dir" -ch ISO8859_1 >/dev/null \
            || { rm -f "$dir/$FICHIER_BASE.creation"; erreur "création de $dir/$FICHIER_BASE impossible"; }
        mv -f "$dir/$FICHIER_BASE.creation" "$dir/$FICHIER_BASE"
        echo "base créée: $dir/$FICHIER_BASE"
    fi
}

attendre_port() {
    local dir=$1 port=$2 pid=$3 debut=$SECONDS
    while (( SECONDS - debut < DELAI_DEMARRAGE )); do
        port_ouvert "$port" && return 0
        if ! pid_actif "$dir" >/dev/null; then
            echo "fbserveur.sh: le serveur (pid $pid) s'est arrêté pendant le démarrage" >&2
            journal "$dir"
            exit 1
        fi
        sleep 0.1
    done
    echo "fbserveur.sh: 127.0.0.1:$port n'accepte pas de connexion après ${DELAI_DEMARRAGE} s" >&2
    journal "$dir"
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/firebird.pid"
    exit 1
}

demarrer() {
    (( $# == 3 )) || usage
    local dir port=$2 motdepasse pid actuel n
    motdepasse=$(mot_de_passe "$3")
    verifier_port "$port"
    [[ -n $motdepasse ]] || erreur "mot de passe vide"
    [[ -x $SERVEUR ]] || erreur "$SERVEUR introuvable: lancer scripts/installer.sh"
    [[ $CHIFFREMENT =~ ^(Required|Enabled|Disabled)$ ]] \
        || erreur "FB_CHIFFREMENT: Required, Enabled ou Disabled, pas '$CHIFFREMENT'"
    dir=$(dossier_absolu "$1")

    # Serialise concurrent calls on the same folder; fd 9 must not leak into the server.
    exec 9>"$dir/.fbserveur.verrou"
    flock -w 120 9 || erreur "$dir est verrouillé par un autre appel"

    if pid=$(pid_actif "$dir"); then
        actuel=$(port_configure "$dir")
        [[ $actuel == "$port" ]] \
            || erreur "une instance tourne déjà dans $dir sur le port $actuel (pid $pid)"
        attendre_port "$dir" "$port" "$pid"
        echo "Firebird déjà démarré: 127.0.0.1/$port (pid $pid, $dir)"
        return 0
    fi
    rm -f "$dir/firebird.pid"
    if port_ouvert "$port"; then
        erreur "le port $port accepte déjà des connexions (autre processus): en choisir un autre"
    fi

    preparer "$dir" "$port" "$motdepasse"

    # setsid -f always forks; the shell writes its own pid then becomes the server.
    (
        cd "$dir"
        export FIREBIRD=$dir FIREBIRD_LOCK=$dir/verrous FIREBIRD_TMP=$dir/tmp
        unset ISC_USER ISC_PASSWORD FB_MOTDEPASSE
        FB_FICHIER_PID=$dir/firebird.pid setsid -f nohup sh -c \
            'echo $$ >"$FB_FICHIER_PID"; unset FB_FICHIER_PID; exec "$0"' "$SERVEUR" \
            </dev/null >>"$dir/firebird.log" 2>&1 9>&-
    )
    for (( n = 0; n < 50; n++ )); do
        [[ -s $dir/firebird.pid ]] && break
        sleep 0.1
    done
    pid=$(<"$dir/firebird.pid") || erreur "pas de fichier pid après lancement de $SERVEUR"
    attendre_port "$dir" "$port" "$pid"
    echo "Firebird démarré: 127.0.0.1/$port:$ALIAS (pid $pid, $dir)"
}

# Sets dir (made absolute) and pid, the caller's, for the server running in
# folder $1; when none runs there, says so and fails.
trouver_instance() {
    dir=$1
    if [[ ! -d $dir ]]; then echo "Firebird non démarré ($dir absent)"; return 1; fi
    dir=$(cd -- "$dir" && pwd -P)
    if ! pid=$(pid_actif "$dir"); then
        rm -f "$dir/firebird.pid"
        echo "Firebird non démarré dans $dir"
        return 1
    fi
}

# SIGKILL to the server $pid of folder $dir (the caller's), and wait until it is gone.
tuer_pid() {
    kill -KILL "$pid" 2>/dev/null || true
    local debut=$SECONDS
    while pid_actif "$dir" >/dev/null && (( SECONDS - debut < 5 )); do sleep 0.02; done
    ! pid_actif "$dir" >/dev/null || erreur "le pid $pid survit à SIGKILL"
}

arreter() {
    (( $# == 1 )) || usage
    local dir pid debut
    trouver_instance "$1" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    debut=$SECONDS
    while pid_actif "$dir" >/dev/null && (( SECONDS - debut < DELAI_ARRET )); do
        sleep 0.1
    done
    if pid_actif "$dir" >/dev/null; then
        echo "fbserveur.sh: pid $pid toujours actif après ${DELAI_ARRET} s, SIGKILL" >&2
        tuer_pid
    fi
    rm -f "$dir/firebird.pid"
    echo "Firebird arrêté ($dir)"
}

statut() {
    (( $# == 1 )) || usage
    local dir=$1 pid
    [[ -d $dir ]] || { echo "arrêté"; return 1; }
    dir=$(cd -- "$dir" && pwd -P)
    if pid=$(pid_actif "$dir"); then
        echo "démarré: pid $pid, port $(port_configure "$dir")"
    else
        echo "arrêté"
        return 1
    fi
}

# No clean stop: the server dies as in a crash, with its transactions in flight.
tuer() {
    (( $# == 1 )) || usage
    local dir pid
    trouver_instance "$1" || return 0
    tuer_pid
    rm -f "$dir/firebird.pid"
    echo "Firebird tué ($dir, pid $pid)"
}

lancer_isql() {
    (( $# >= 3 )) || usage
    local port=$2 motdepasse a jeu=(-ch ISO8859_1)
    motdepasse=$(mot_de_passe "$3")
    shift 3
    verifier_port "$port"
    # isql-fb refuses -ch twice: the caller's choice wins (e.g. -ch UTF8).
    for a in "$@"; do
        [[ ${a,,} == -ch* ]] && jeu=()
    done
    # Password through the environment, not the command line.
    ISC_USER=SYSDBA ISC_PASSWORD=$motdepasse exec "$(isql_bin)" "${jeu[@]}" "$@" \
        "127.0.0.1/$port:$ALIAS"
}

(( $# >= 1 )) || usage
commande=$1; shift
case $commande in
    demarrer) demarrer "$@" ;;
    arreter)  arreter "$@" ;;
    statut)   statut "$@" ;;
    isql)     lancer_isql "$@" ;;
    tuer)     tuer "$@" ;;
    *)        usage ;;
esac
