#pragma once

// The real program against the private server, with a configuration file of
// its own, on the X server of the test; killed at the end if it still runs.

#include <QProcess>
#include <QTemporaryDir>

class ProgrammeReel {
public:
    ProgrammeReel();  // writes the configuration file; starts nothing
    ~ProgrammeReel();
    ProgrammeReel(const ProgrammeReel&) = delete;
    ProgrammeReel& operator=(const ProgrammeReel&) = delete;

    // Starts the program and waits for its window; returns the window's id.
    QString demarrer();
    // The folder given to the program as PROGRAMDATA.
    QString programData() const { return m_programData.path(); }

    // Set up with the environment of the test, PROGRAMDATA and the X
    // platform; free to start another executable the same way.
    QProcess processus;

private:
    QTemporaryDir m_programData;
};
