#!/usr/bin/env bash
# The link check on tests/liens/: it must name exactly its broken links, and
# only them, count the 13 relative links (the web one is not followed), and
# fail.
set -uo pipefail
ICI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ERREURS=$(mktemp)
trap 'rm -f -- "$ERREURS"' EXIT

sortie=$("$ICI/../scripts/liens.py" "$ICI/liens" 2>"$ERREURS")
code=$?
attendu="README.md:8: « docs/absent.md » : docs/absent.md n'existe pas
README.md:8: « docs/absent.png » : docs/absent.png n'existe pas
README.md:9: « docs/guide.md#nowhere » : aucun titre « #nowhere » dans docs/guide.md
README.md:9: « docs/guide.md#not-a-heading » : aucun titre « #not-a-heading » dans docs/guide.md
README.md:10: « docs/guide.md#notes-2 » : aucun titre « #notes-2 » dans docs/guide.md
README.md:10: « #nowhere » : aucun titre « #nowhere » dans README.md
README.md:10: « absent.md » : absent.md n'existe pas"

(( code == 1 )) || { echo "liens_refuses.sh: ÉCHEC: code $code au lieu de 1" >&2; exit 1; }
[[ $(<"$ERREURS") == "liens.py: ÉCHEC: 7 lien(s) cassé(s) sur 13" ]] \
    || { echo "liens_refuses.sh: ÉCHEC: erreur « $(<"$ERREURS") »" >&2; exit 1; }
if [[ $sortie != "$attendu" ]]; then
    echo "liens_refuses.sh: ÉCHEC: liens signalés (-attendus +obtenus):" >&2
    diff <(echo "$attendu") <(echo "$sortie") >&2
    exit 1
fi
echo "liens_refuses.sh: les 7 liens cassés, et eux seuls, sont signalés"
