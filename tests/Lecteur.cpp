/*
 * Runs the lecteur.py script as a child process and turns the tab-separated lines it prints into
 * Qt values. lire() makes one run with a time limit and parses the whole output; Ecoute keeps a
 * listening run alive, and attendre() moves its lines one by one into m_lignes. Trouble at the
 * start or in a read becomes a gtest failure, not an exception, so the test goes on.
 */
#include "Lecteur.h"

#include "soutien/Bureau.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/prctl.h>

QStringList Lecture::noms() const
{
    QStringList resultat;
    for (const EntreeLue& e : entrees)
        resultat << e.nom;
    return resultat;
}

QStringList Lecture::avec(const QString& etat) const
{
    QStringList resultat;
    for (const EntreeLue& e : entrees)
        if (e.etats.contains(etat))
            resultat << e.nom;
    return resultat;
}

Lecture lire(const QString& liste)
{
    QProcess p;
    soutien::lancerLecteur(p, {liste});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Needed for the timeout, where the script still runs; its error text is read only once it
        // has ended.
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "lecteur.py " << liste.toStdString() << " : " << p.readAllStandardError().toStdString();
        return {};
    }
    const QStringList lignes = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    Lecture l;
    const QStringList tete = lignes.value(0).split(u'\t');
    l.role = tete.value(0);
    l.nom = tete.value(1);
    l.nombre = tete.value(2).toInt();
    for (const QString& ligne : lignes.mid(1)) {
        // value() gives an empty string for a missing field, and toInt() then gives 0, so a short
        // line never reads out of range. "0\tlist item\tS1\tselected,focused\t10 20 300 16"
        // becomes entry 0 with two states at QRect(10, 20, 300, 16).
        const QStringList champs = ligne.split(u'\t');
        const QStringList place = champs.value(4).split(u' ');
        l.entrees << EntreeLue{champs.value(0).toInt(), champs.value(1), champs.value(2),
                               champs.value(3).split(u',', Qt::SkipEmptyParts),
                               QRect(place.value(0).toInt(), place.value(1).toInt(), place.value(2).toInt(),
                                     place.value(3).toInt())};
    }
    return l;
}

Ecoute::Ecoute(const QString& liste)
{
    m_lecteur.setReadChannel(QProcess::StandardOutput);
    // It would listen on forever if the test died first.
    m_lecteur.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    soutien::lancerLecteur(m_lecteur, {QStringLiteral("--ecouter"), liste});
    if (!attendre(QStringLiteral("prêt"), 40000))
        ADD_FAILURE() << "lecteur.py --ecouter " << liste.toStdString() << " : "
                      << m_lecteur.readAllStandardError().toStdString();
}

Ecoute::~Ecoute()
{
    m_lecteur.kill();
    m_lecteur.waitForFinished();
}

bool Ecoute::attendre(const QString& ligne, int delaiMs)
{
    QElapsedTimer chrono;
    chrono.start();
    for (;;) {
        while (m_lecteur.canReadLine()) {
            m_lignes << QString::fromUtf8(m_lecteur.readLine()).chopped(1);
            // Lines after the match stay in the process's buffer for the next call, so successive
            // waits check events in order.
            if (m_lignes.last() == ligne)
                return true;
        }
        // Checked after the buffer is drained, so a line printed just before the script ended
        // still counts.
        const qint64 reste = delaiMs - chrono.elapsed();
        if (reste <= 0 || m_lecteur.state() == QProcess::NotRunning)
            return false;
        m_lecteur.waitForReadyRead(int(reste));
    }
}
