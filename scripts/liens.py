#!/usr/bin/python3
"""Checks the relative links and images of README.md and docs/*.md: each must
name a file that exists and, with a #anchor, a heading of that file, by
GitHub's rule (lower case, spaces to '-', punctuation dropped, accents kept,
-1, -2... for repeated headings). Web and mail addresses are not followed;
code (fenced blocks and `spans`) is not read.

    liens.py [DOSSIER]      (default: the project's folder)

Exit status 0 when every link holds, 1 after one line per broken link, or
when there is no Markdown file to check.
"""

import os
import re
import sys
from urllib.parse import unquote

CLOTURE = re.compile(r"^\s*(```|~~~)")
TITRE = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
# [text](target) and ![text](target), the target up to a space or ')'.
LIEN = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
TEXTE_DU_LIEN = re.compile(r"!?\[([^\]]*)\]\([^)]*\)")
CODE = re.compile(r"`+[^`]*`+")


def lignes_hors_code(chemin):
    """The file's lines, those of fenced code blocks left empty."""
    dans_code = False
    with open(chemin, encoding="utf-8") as f:
        for ligne in f:
            if CLOTURE.match(ligne):
                dans_code = not dans_code
                yield "\n"
            else:
                yield "\n" if dans_code else ligne


def ancre(titre):
    texte = TEXTE_DU_LIEN.sub(r"\1", titre).replace("`", "").lower()
    texte = re.sub(r"[^\w\- ]", "", texte)
    return texte.replace(" ", "-")


def ancres(chemin):
    vues = {}
    for ligne in lignes_hors_code(chemin):
        m = TITRE.match(ligne)
        if m:
            base = ancre(m.group(1))
            n = vues.get(base, 0)
            vues[base] = n + 1
            yield base if n == 0 else f"{base}-{n}"


def main():
    racine = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), ".."))
    fichiers = [os.path.join(racine, "README.md")] if os.path.isfile(os.path.join(racine, "README.md")) else []
    dossier_docs = os.path.join(racine, "docs")
    if os.path.isdir(dossier_docs):
        fichiers += sorted(os.path.join(dossier_docs, n) for n in os.listdir(dossier_docs) if n.endswith(".md"))
    if not fichiers:
        print(f"liens.py: ÉCHEC: aucun fichier Markdown dans {racine}", file=sys.stderr)
        return 1

    titres = {}
    erreurs = 0
    liens = 0
    for fichier in fichiers:
        nom = os.path.relpath(fichier, racine)
        # A link's text may run over lines; spans of code keep their line ends.
        texte = CODE.sub(lambda m: "\n" * m.group(0).count("\n"), "".join(lignes_hors_code(fichier)))
        for m in LIEN.finditer(texte):
            cible = m.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", cible, re.I):
                continue
            liens += 1
            ou = f"{nom}:{texte.count(chr(10), 0, m.start()) + 1}: « {cible} »"
            chemin, _, fragment = cible.partition("#")
            destination = os.path.normpath(os.path.join(os.path.dirname(fichier), unquote(chemin))) if chemin else fichier
            if not os.path.exists(destination):
                print(f"{ou} : {os.path.relpath(destination, racine)} n'existe pas")
                erreurs += 1
            elif fragment:
                if destination not in titres:
                    titres[destination] = set(ancres(destination)) if destination.endswith(".md") else set()
                if unquote(fragment) not in titres[destination]:
                    print(f"{ou} : aucun titre « #{unquote(fragment)} » dans {os.path.relpath(destination, racine)}")
                    erreurs += 1
    if erreurs:
        print(f"liens.py: ÉCHEC: {erreurs} lien(s) cassé(s) sur {liens}", file=sys.stderr)
        return 1
    print(f"liens.py: {liens} liens vérifiés dans {len(fichiers)} fichiers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
