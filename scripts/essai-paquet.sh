#!/usr/bin/env bash
# Checks a Debian package of configuration-pda with lintian (no error, no
# warning but those it overrides), installs it with apt-get, as a user would,
# and checks what it installed and the installed program against a private
# Firebird server of its own:
#   - /usr/bin/configuration-pda --version gives the package's version;
#   - the desktop entry, the icons, the AppStream metainfo, the copyright
#     file and the changelog are in place; the entry and the metainfo are
#     valid, and name the package's version and desktop entry;
#   - man finds both manual pages and formats them without a warning;
#   - the documentation files the manual page and the metainfo name are
#     installed, and the links and images of the installed README and guides
#     hold (scripts/liens.py);
#   - the example configuration file is installed; a copy of it, filled as
#     its comments say, goes in the user's configuration folder
#     ($XDG_CONFIG_HOME), and without PROGRAMDATA --help names that copy as
#     the file used;
#   - started offscreen with that copy, the program attaches to the server
#     and reads the station list (seen in the server's monitoring tables);
#   - SIGTERM ends it within 2 s.
# The package is removed at the end unless it was installed before.
#
#   bash scripts/essai-paquet.sh build/paquet/configuration-pda_VERSION_ARCH.deb
#
# Needs root or sudo, and what scripts/installer.sh installs.
set -euo pipefail

RACINE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FB=$RACINE/scripts/fbserveur.sh
PROGRAMME=/usr/bin/configuration-pda
BROUILLEUR=/usr/bin/brouiller-motdepasse
DELAI_CHARGEMENT=30
DELAI_ARRET=2

erreur() { echo "essai-paquet.sh: ÉCHEC: $*" >&2; exit 1; }
info() { echo "essai-paquet.sh: $*"; }

(( $# == 1 )) || { echo "usage: essai-paquet.sh FICHIER.deb" >&2; exit 2; }
[[ -f $1 ]] || erreur "paquet introuvable: $1"
DEB=$(readlink -f "$1")
NOM=$(dpkg-deb -f "$DEB" Package)
VERSION=$(dpkg-deb -f "$DEB" Version)
for outil in desktop-file-validate lintian appstreamcli man dpkg-parsechangelog python3; do
    command -v "$outil" >/dev/null || erreur "$outil absent: lancer scripts/installer.sh"
done

SUDO=()
if (( EUID != 0 )); then
    command -v sudo >/dev/null || erreur "root ou sudo requis"
    SUDO=(sudo)
fi

DEJA_INSTALLE=0
if [[ $(dpkg-query -W -f='${Status}' "$NOM" 2>/dev/null || true) == "install ok installed" ]]; then
    DEJA_INSTALLE=1
fi
DOSSIER=$(mktemp -d "${TMPDIR:-/tmp}/essai-paquet.XXXXXX")
SERVEUR=$DOSSIER/serveur
pid=
nettoyer() {
    if [[ -n $pid ]] && vivant "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    bash "$FB" arreter "$SERVEUR" >/dev/null || true
    rm -rf -- "$DOSSIER"
    if (( ! DEJA_INSTALLE )); then
        "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "$NOM" >/dev/null || true
    fi
}
trap nettoyer EXIT
trap 'exit 130' INT TERM

# Its informational tags are shown too, for the log.
lintian --display-info --fail-on error,warning "$DEB" \
    || erreur "lintian signale des erreurs ou des avertissements"
info "lintian: ni erreur ni avertissement"

# --reinstall: the same version may be installed already, from another build.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -q "$DEB"
[[ $(dpkg-query -W -f='${Version}' "$NOM") == "$VERSION" ]] || erreur "$NOM $VERSION n'est pas installé"

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAMME" --version) \
    || erreur "$PROGRAMME --version a échoué"
[[ $version == "$NOM ${VERSION%-*}" ]] || erreur "$PROGRAMME --version: « $version », attendu « $NOM ${VERSION%-*} »"
info "$version"
DOC=/usr/share/doc/$NOM
METAINFO=/usr/share/metainfo/com.zelvor_system.configuration_pda.metainfo.xml
for f in /usr/share/applications/configuration-pda.desktop \
         /usr/share/icons/hicolor/scalable/apps/configuration-pda.svg \
         /usr/share/icons/hicolor/256x256/apps/configuration-pda.png \
         "$METAINFO" "$DOC/README.md" "$DOC/copyright" "$DOC/changelog.Debian.gz" "$DOC/examples/zelvorKT4.conf" \
         /usr/share/man/man1/configuration-pda.1.gz /usr/share/man/man1/brouiller-motdepasse.1.gz; do
    [[ -s $f ]] || erreur "$f absent du paquet"
done
desktop-file-validate /usr/share/applications/configuration-pda.desktop \
    || erreur "entrée de bureau non valide"
appstreamcli validate --no-net --explain "$METAINFO" || erreur "métadonnées AppStream non valides"
grep -qF '<launchable type="desktop-id">configuration-pda.desktop</launchable>' "$METAINFO" \
    || erreur "$METAINFO ne lance pas configuration-pda.desktop"
grep -qF "<release version=\"${VERSION%-*}\"" "$METAINFO" \
    || erreur "$METAINFO n'a pas de version ${VERSION%-*}"
[[ $(head -n 1 "$DOC/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] \
    || erreur "$DOC/copyright n'est pas au format lisible par machine 1.0"

zcat "$DOC/changelog.Debian.gz" >"$DOSSIER/changelog"
journal=$(dpkg-parsechangelog -l "$DOSSIER/changelog" -S Version) \
    || erreur "$DOC/changelog.Debian.gz illisible"
[[ $journal == "$VERSION" ]] || erreur "$DOC/changelog.Debian.gz commence par la version $journal, pas $VERSION"

# The manual pages as man finds them, formatted at 80 columns in UTF-8;
# groff's warnings go to standard error, which must stay empty.
for page in configuration-pda brouiller-motdepasse; do
    chemin=$(man -w "$page") || erreur "man ne trouve pas $page"
    [[ $chemin == "/usr/share/man/man1/$page.1.gz" ]] || erreur "man $page: $chemin au lieu de la page du paquet"
    avertissements=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$chemin" 2>&1 >/dev/null) \
        || erreur "man -l $chemin a échoué: $avertissements"
    [[ -z $avertissements ]] || erreur "man -l $chemin: $avertissements"
done
info "pages de manuel, métadonnées AppStream, copyright et journal des modifications vérifiés"

# Where the manual page and the metainfo send their reader; a sentence may end
# right after a path.
nommes_man=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$(man -w configuration-pda)" 2>/dev/null \
             | grep -o "$DOC/[^[:space:]]*") || erreur "man configuration-pda ne nomme aucun fichier de $DOC"
nommes_metainfo=$(grep -o "$DOC/[^[:space:]<]*" "$METAINFO") || erreur "$METAINFO ne nomme aucun fichier de $DOC"
for f in $nommes_man $nommes_metainfo; do
    f=${f%[.,;:]}
    [[ -s $f ]] || erreur "$f, nommé par la page de manuel ou les métadonnées, absent du paquet"
done
"$RACINE/scripts/liens.py" "$DOC" || erreur "liens cassés dans la documentation installée ($DOC)"
info "documentation nommée par la page de manuel ($(wc -w <<<"$nommes_man") fichiers) et les métadonnées ($(wc -w <<<"$nommes_metainfo")) installée"

# kill -0 alone takes a zombie for alive.
vivant() {
    local etat
    etat=$(sed 's/^.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) && [[ $etat != Z ]]
}
port_ouvert() { timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null; }
PORT=$(( 31000 + RANDOM % 8000 ))
while port_ouvert "$PORT"; do PORT=$(( 31000 + RANDOM % 8000 )); done
FB_MOTDEPASSE=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
export FB_MOTDEPASSE
bash "$FB" demarrer "$SERVEUR" "$PORT" -
bash "$FB" isql "$SERVEUR" "$PORT" - -q -bail -ch UTF8 -i "$RACINE/sql/demo.sql"

# The example as a new user fills it, following its comments, in a user's
# configuration folder, with no PROGRAMDATA as on any Linux desktop.
CONFIG=$DOSSIER/config
CONF=$CONFIG/Zelvor\ System/zelvorKT4.conf
mkdir -p "$CONFIG/Zelvor System" "$DOSSIER/xdg"
chmod 700 "$DOSSIER/xdg"
cp "$DOC/examples/zelvorKT4.conf" "$CONF"
sed -i "s|^IPServeur=.*|IPServeur=127.0.0.1/$PORT|" "$CONF"
grep -qx "IPServeur=127.0.0.1/$PORT" "$CONF" || erreur "pas de ligne IPServeur= dans l'exemple"
printf '%s\n' "$FB_MOTDEPASSE" | "$BROUILLEUR" | sed 's/^/MotDePasse=/' >>"$CONF" \
    || erreur "$BROUILLEUR a échoué"

aide=$(env -u PROGRAMDATA -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$CONFIG" "$PROGRAMME" --help) \
    || erreur "$PROGRAMME --help a échoué"
grep -qxF "  $CONF (utilisé)" <<<"$aide" || erreur "$PROGRAMME --help ne dit pas lire $CONF: $aide"

# env execs the program: $! is the program's pid, the one the server records.
env -u FB_MOTDEPASSE -u PROGRAMDATA QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$DOSSIER/xdg" \
    XDG_CONFIG_HOME="$CONFIG" "$PROGRAMME" >"$DOSSIER/sortie" 2>&1 &
pid=$!
info "$PROGRAMME lancé (pid $pid, $CONF: serveur 127.0.0.1/$PORT)"

# Attachments of the program, its reads of the two tables of the station
# list, and the least each must have read to list every station.
mesure() {
    cat <<EOF | bash "$FB" isql "$SERVEUR" "$PORT" - -q | tr -s ' \n' ' '
SET HEADING OFF;
SELECT
  (SELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$REMOTE_PID = $pid),
  (SELECT COALESCE(SUM(r.MON\$RECORD_SEQ_READS + r.MON\$RECORD_IDX_READS), 0)
     FROM MON\$ATTACHMENTS a
     JOIN MON\$TABLE_STATS t ON t.MON\$STAT_ID = a.MON\$STAT_ID AND t.MON\$TABLE_NAME = 'STATION'
     JOIN MON\$RECORD_STATS r ON r.MON\$STAT_ID = t.MON\$RECORD_STAT_ID
     WHERE a.MON\$REMOTE_PID = $pid),
  (SELECT COALESCE(SUM(r.MON\$RECORD_SEQ_READS + r.MON\$RECORD_IDX_READS), 0)
     FROM MON\$ATTACHMENTS a
     JOIN MON\$TABLE_STATS t ON t.MON\$STAT_ID = a.MON\$STAT_ID AND t.MON\$TABLE_NAME = 'PDA_CONFIGURATION'
     JOIN MON\$RECORD_STATS r ON r.MON\$STAT_ID = t.MON\$RECORD_STAT_ID
     WHERE a.MON\$REMOTE_PID = $pid),
  (SELECT COUNT(*) FROM STATION s WHERE EXISTS (SELECT 1 FROM PDA_CONFIGURATION c WHERE c.PDAC_IDSTA = s.STA_ID)),
  (SELECT COUNT(*) FROM PDA_CONFIGURATION c WHERE EXISTS (SELECT 1 FROM STATION s WHERE s.STA_ID = c.PDAC_IDSTA))
FROM RDB\$DATABASE;
EOF
}

debut=$SECONDS
while :; do
    if ! vivant "$pid"; then
        wait "$pid" && code=0 || code=$?
        pid=
        cat "$DOSSIER/sortie" >&2
        erreur "$PROGRAMME s'est arrêté au démarrage (code $code)"
    fi
    read -r attachements lus_stations lus_configurations stations configurations <<<"$(mesure)"
    if (( attachements > 0 && lus_stations >= stations && lus_configurations >= configurations )); then
        break
    fi
    if (( SECONDS - debut >= DELAI_CHARGEMENT )); then
        cat "$DOSSIER/sortie" >&2
        erreur "après ${DELAI_CHARGEMENT} s: $attachements connexion(s) du programme, lignes lues: STATION $lus_stations/$stations, PDA_CONFIGURATION $lus_configurations/$configurations"
    fi
    sleep 0.5
done
(( stations > 0 )) || erreur "aucune station dans les données de démonstration"
info "connecté; liste des stations lue (STATION: $lus_stations lignes, PDA_CONFIGURATION: $lus_configurations)"

kill -TERM "$pid"
debut=$(date +%s%N)
while vivant "$pid"; do
    if (( $(date +%s%N) - debut > DELAI_ARRET * 1000000000 )); then
        erreur "$PROGRAMME tourne encore ${DELAI_ARRET} s après SIGTERM"
    fi
    sleep 0.1
done
wait "$pid" && code=0 || code=$?
pid=
info "arrêté par SIGTERM en $(( ($(date +%s%N) - debut) / 1000000 )) ms (code $code)"
info "réussi"
