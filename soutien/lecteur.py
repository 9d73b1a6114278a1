#!/usr/bin/python3
"""Reads a list of a running program from the accessibility bus (AT-SPI), as a
screen reader does. Needs Debian's python3-pyatspi: run it with /usr/bin/python3.

    lecteur.py NOM              the list named NOM: a first line
                                    ROLE<TAB>NOM<TAB>NUMBER OF ENTRIES
                                then one line per entry
                                    INDEX<TAB>ROLE<TAB>LABEL<TAB>STATES<TAB>X Y W H
                                (STATES: AT-SPI state names, comma-separated;
                                X Y W H: the entry's place on the screen)
    lecteur.py --ecouter NOM    prints "prêt" once it listens and the list
                                named NOM is there, then one line per event
                                that makes a reader speak, until it is ended:
                                    EVENT<TAB>DETAIL<TAB>ROLE<TAB>NAME

The list is looked for in every application on the bus for up to 30 s, as the
program may still be starting. Exit status 1, with a message on standard
error, when it is not found.
"""

import sys
import time

import pyatspi

EVENEMENTS = ["object:state-changed:focused", "object:state-changed:selected", "focus:"]


def trouver(nom):
    """The list named nom: a table, as the program shows its lists. Tables are
    not walked through: their entries are made on demand, and a reader does
    not walk them either."""
    a_voir = [application for application in pyatspi.Registry.getDesktop(0) if application is not None]
    while a_voir:
        objet = a_voir.pop(0)
        try:
            role = objet.getRole()
            if role == pyatspi.ROLE_TABLE and objet.name == nom:
                return objet
            if role != pyatspi.ROLE_TABLE:
                a_voir.extend(enfant for enfant in objet if enfant is not None)
        except Exception:  # an object that went away while being read
            continue
    return None


def attendre(nom):
    fin = time.monotonic() + 30
    while True:
        liste = trouver(nom)
        if liste is not None:
            return liste
        if time.monotonic() > fin:
            sys.exit(f"lecteur.py : pas de liste « {nom} » sur le bus d'accessibilité")
        time.sleep(0.2)


def etats(objet):
    return ",".join(sorted(pyatspi.stateToString(etat) for etat in objet.getState().getStates()))


def lire(nom):
    liste = attendre(nom)
    print(f"{liste.getRoleName()}\t{liste.name}\t{liste.childCount}")
    for i in range(liste.childCount):
        entree = liste.getChildAtIndex(i)
        x, y, l, h = entree.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"{entree.getIndexInParent()}\t{entree.getRoleName()}\t{entree.name}\t{etats(entree)}\t{x} {y} {l} {h}")


def ecouter(nom):
    def recevoir(evenement):
        try:
            source = evenement.source
            print(f"{evenement.type}\t{evenement.detail1}\t{source.getRoleName()}\t{source.name}", flush=True)
        except Exception:  # an entry already gone when the event is read
            print(f"{evenement.type}\t{evenement.detail1}\t?\t?", flush=True)

    for evenement in EVENEMENTS:
        pyatspi.Registry.registerEventListener(recevoir, evenement)
    # Reading the list goes to the program after its bus has told it that a
    # reader listens: once it answers, it sends the events.
    attendre(nom)
    print("prêt", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--ecouter":
        ecouter(sys.argv[2])
    elif len(sys.argv) == 2:
        lire(sys.argv[1])
    else:
        sys.exit(__doc__)
