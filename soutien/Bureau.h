#pragma once

// A desktop of the tests' own on the X server of DISPLAY: a window manager, a
// D-Bus session bus and the accessibility bus (AT-SPI) with its registry.
// Programs started with environnement() use these buses, never the
// machine's, with Qt's bridge to the accessibility bus switched on as a
// screen reader would have it. Everything is stopped with the object, and
// killed with the process that made it.
//
// Tests run in one through tests/dans_un_bureau.cpp; what a reader reads
// there is in tests/Lecteur.h. The benchmark runs the program in one to
// measure it with its accessibility bridge on.

#include <QProcess>
#include <QTemporaryDir>

namespace soutien {

class Bureau {
public:
    Bureau();  // throws std::runtime_error when one of them does not start
    ~Bureau();
    Bureau(const Bureau&) = delete;
    Bureau& operator=(const Bureau&) = delete;

    QProcessEnvironment environnement() const;

private:
    QTemporaryDir m_execution;  // XDG_RUNTIME_DIR: where the accessibility bus has its socket
    QProcess m_gestionnaire;
    QProcess m_busSession;
    QProcess m_lanceur;
    QString m_adresseSession;
};

// Starts the screen reader of the tests and the benchmark on p, with p's
// environment: soutien/lecteur.py, run by Debian's Python, which has pyatspi.
void lancerLecteur(QProcess& p, const QStringList& arguments);

}  // namespace soutien
