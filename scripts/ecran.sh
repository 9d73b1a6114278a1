# shellcheck shell=bash
# Sourced by scripts/demo.sh and scripts/captures.sh: the program on a private
# X screen (Xvfb 1280x800x24) with a window manager (openbox), as on a desktop;
# its window awaited until it is mapped and painted; captures of the window
# with its frame, each checked before anyone is told it exists.
#
#   ecran_ouvrir                        starts the screen; exports DISPLAY,
#                                       XAUTHORITY and XDG_RUNTIME_DIR
#   ecran_lancer PROGRAMME [ARG...]     starts the program on it
#   ecran_attendre_fenetre TITRE        until that window is up and painted
#   ecran_capturer FICHIER [TOUCHE...]  types the keys (xdotool names: ctrl+f,
#                                       Down, a...), waits until the window has
#                                       changed and settled, then writes a
#                                       checked capture of the framed window
#   ecran_arreter_programme             SIGTERM; fails if the program lasts 5 s more
#   ecran_fermer                        ends whatever is left, removes the screen
#
# Each function reports its failure in French on standard error and returns 1.
#
# ECRAN_DELAI (seconds, default 90): how long a window may take to come up and
# be painted, or to change after keys. A first start on a fresh machine builds
# the font cache meanwhile.

ECRAN_DELAI=${ECRAN_DELAI:-90}
# Distinct colours in the window's content, below which it counts as blank: a
# black, unpainted or uniform window has one or two; the real window, with its
# antialiased text and pictures, over a thousand.
ECRAN_COULEURS_MIN=64
ECRAN_DOSSIER=
ECRAN_PID=
ECRAN_FENETRE=
ecran_serveur_x=
ecran_gestionnaire=
ecran_couleurs=0
ecran_signature=

ecran_erreur() { echo "${0##*/}: $*" >&2; return 1; }

# kill -0 alone takes a zombie for alive.
ecran_vivant() {
    local etat
    etat=$(sed 's/^.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) && [[ $etat != Z ]]
}

ecran_ouvrir() {
    ECRAN_DOSSIER=$(mktemp -d "${TMPDIR:-/tmp}/ecran.XXXXXX")
    local cookie fin=$((SECONDS + ECRAN_DELAI))
    cookie=$(mcookie)
    export XAUTHORITY=$ECRAN_DOSSIER/Xauthority
    : >"$XAUTHORITY"
    # The server takes every cookie of its file, whatever the display number,
    # which -displayfd chooses only once it runs.
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x800x24 \
        3>"$ECRAN_DOSSIER/numero" 2>"$ECRAN_DOSSIER/xvfb.log" &
    ecran_serveur_x=$!
    until [[ -s $ECRAN_DOSSIER/numero ]]; do
        if ! ecran_vivant "$ecran_serveur_x" || (( SECONDS >= fin )); then
            cat "$ECRAN_DOSSIER/xvfb.log" >&2
            ecran_erreur "l'écran virtuel (Xvfb) ne démarre pas"
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=:$(<"$ECRAN_DOSSIER/numero")
    export DISPLAY
    xauth -q add "$DISPLAY" . "$cookie"
    # A session's own folder, which Qt looks for.
    export XDG_RUNTIME_DIR=$ECRAN_DOSSIER/xdg
    mkdir -m 700 "$XDG_RUNTIME_DIR"

    openbox --sm-disable --startup "touch $(printf %q "$ECRAN_DOSSIER/openbox")" >/dev/null 2>&1 &
    ecran_gestionnaire=$!
    until [[ -e $ECRAN_DOSSIER/openbox ]]; do
        if ! ecran_vivant "$ecran_gestionnaire" || (( SECONDS >= fin )); then
            ecran_erreur "le gestionnaire de fenêtres (openbox) ne démarre pas"
            return 1
        fi
        sleep 0.1
    done
}

ecran_lancer() {
    "$@" &
    ECRAN_PID=$!
}

ecran_verifier_programme() {
    ecran_vivant "$ECRAN_PID" && return 0
    local code=0
    wait "$ECRAN_PID" || code=$?
    ECRAN_PID=
    ecran_erreur "le programme s'est arrêté avant la capture de sa fenêtre (code $code)"
}

# The window's content, its frame aside: ecran_couleurs (distinct colours)
# and ecran_signature (of its pixels); none while it cannot be read.
ecran_regarder() {
    local image=$ECRAN_DOSSIER/contenu.png mesure
    mesure=$(import -window "$ECRAN_FENETRE" "$image" 2>/dev/null \
             && identify -format '%k %#' "$image" 2>/dev/null) || mesure="0 -"
    read -r ecran_couleurs ecran_signature <<<"$mesure"
}

# Until the content is painted, differs from the signature given (if any),
# and is the same in two looks in a row; the program must stay alive.
ecran_attendre_peinture() {
    local ancienne=${1:-} fin=$((SECONDS + ECRAN_DELAI)) precedente=
    while :; do
        ecran_verifier_programme || return 1
        ecran_regarder
        if (( ecran_couleurs >= ECRAN_COULEURS_MIN )) && [[ $ecran_signature != "$ancienne" ]]; then
            [[ $ecran_signature == "$precedente" ]] && return 0
            precedente=$ecran_signature
        fi
        if (( SECONDS >= fin )); then
            if (( ecran_couleurs < ECRAN_COULEURS_MIN )); then
                ecran_erreur "la fenêtre est restée vide après ${ECRAN_DELAI} s ($ecran_couleurs couleur(s), au moins $ECRAN_COULEURS_MIN attendues)"
            elif [[ $ecran_signature == "$ancienne" ]]; then
                ecran_erreur "la fenêtre n'a pas changé ${ECRAN_DELAI} s après les touches"
            else
                ecran_erreur "la fenêtre change encore après ${ECRAN_DELAI} s"
            fi
            return 1
        fi
        sleep 0.2
    done
}

ecran_fenetres_visibles() {
    local id nom noms=()
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        nom=$(xdotool getwindowname "$id" 2>/dev/null) && [[ -n $nom ]] && noms+=("« $nom »")
    done
    if (( ${#noms[@]} )); then echo "${noms[*]}"; else echo "aucune"; fi
}

ecran_attendre_fenetre() {
    local titre=$1 fin=$((SECONDS + ECRAN_DELAI))
    ECRAN_FENETRE=
    while :; do
        ECRAN_FENETRE=$(xdotool search --onlyvisible --name "^$titre\$" 2>/dev/null | head -n 1) || true
        [[ -n $ECRAN_FENETRE ]] && break
        ecran_verifier_programme || return 1
        if (( SECONDS >= fin )); then
            ecran_erreur "aucune fenêtre « $titre » après ${ECRAN_DELAI} s (fenêtres visibles : $(ecran_fenetres_visibles))"
            return 1
        fi
        sleep 0.2
    done
    ecran_attendre_peinture
}

ecran_capturer() {
    local fichier=$1 image=$ECRAN_DOSSIER/cadre.png
    shift
    if (( $# )); then
        ecran_regarder
        local avant=$ecran_signature
        xdotool windowactivate --sync "$ECRAN_FENETRE" key --clearmodifiers --delay 100 "$@" \
            || { ecran_erreur "touches non envoyées : $*"; return 1; }
        ecran_attendre_peinture "$avant" || return 1
    fi
    local largeur hauteur couleurs cadre_l cadre_h
    read -r largeur hauteur <<<"$(identify -format '%w %h' "$ECRAN_DOSSIER/contenu.png")"
    import -frame -window "$ECRAN_FENETRE" "$image" 2>/dev/null \
        || { ecran_erreur "capture de la fenêtre impossible"; return 1; }
    read -r couleurs cadre_l cadre_h <<<"$(identify -format '%k %w %h' "$image")"
    (( couleurs >= ECRAN_COULEURS_MIN )) \
        || { ecran_erreur "capture vide ($couleurs couleur(s))"; return 1; }
    # The frame adds to the content's size; without a window manager it would not.
    (( cadre_l > largeur && cadre_h > hauteur )) \
        || { ecran_erreur "capture sans le cadre de la fenêtre (${cadre_l}x$cadre_h)"; return 1; }
    mkdir -p "$(dirname "$fichier")"
    mv -f "$image" "$fichier"
}

ecran_arreter_programme() {
    [[ -n $ECRAN_PID ]] || return 0
    kill -TERM "$ECRAN_PID" 2>/dev/null || true
    local fin=$((SECONDS + 5))
    while ecran_vivant "$ECRAN_PID"; do
        if (( SECONDS >= fin )); then
            kill -KILL "$ECRAN_PID" 2>/dev/null || true
            wait "$ECRAN_PID" 2>/dev/null || true
            ECRAN_PID=
            ecran_erreur "le programme ne s'arrête pas sur SIGTERM (arrêté par SIGKILL)"
            return 1
        fi
        sleep 0.1
    done
    wait "$ECRAN_PID" 2>/dev/null || true
    ECRAN_PID=
}

ecran_fermer() {
    local pid
    # The program only when a failure left it there: nothing to save.
    if [[ -n $ECRAN_PID ]]; then
        kill -KILL "$ECRAN_PID" 2>/dev/null || true
        wait "$ECRAN_PID" 2>/dev/null || true
    fi
    for pid in "$ecran_gestionnaire" "$ecran_serveur_x"; do
        [[ -n $pid ]] || continue
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    ECRAN_PID='' ecran_gestionnaire='' ecran_serveur_x=''
    [[ -z $ECRAN_DOSSIER ]] || rm -rf -- "$ECRAN_DOSSIER"
    ECRAN_DOSSIER=
}
