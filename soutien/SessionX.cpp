/*
 * Runs xdotool as a child process and turns what it prints into strings and counts, blocking the
 * caller until each run ends or times out. xdotool() is the strict path, where any failure becomes
 * an exception carrying the tool's own error text, and fenetreX() builds on it. fenetresX() starts
 * the process itself because it has to accept a failing status, and attendreFenetresX() polls it.
 */
#include "soutien/SessionX.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <stdexcept>

namespace soutien {

QString xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    // A program that could not be started also makes waitForFinished() return false, so it is
    // reported here too.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("xdotool " + arguments.join(' ').toStdString() + " : " +
                                 p.readAllStandardError().toStdString());
    }
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

QString fenetreX(const QString& titre)
{
    try {
        // The anchors demand the whole title: without them "Nord" would also find "Nord 2". When
        // several windows match, the first id printed is kept.
        return xdotool({"search", "--sync", "--onlyvisible", "--name", '^' + titre + '$'}).section('\n', 0, 0);
    } catch (const std::runtime_error& e) {
        // What the screen shows instead.
        QStringList noms;
        QProcess p;
        p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "."});
        p.waitForFinished(20000);
        for (const QString& id : QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QProcess nom;
            nom.start(QStringLiteral("xdotool"), {"getwindowname", id});
            nom.waitForFinished(20000);
            noms << '"' + QString::fromUtf8(nom.readAllStandardOutput()).trimmed() + '"';
        }
        throw std::runtime_error(std::string(e.what()) + " ; fenêtres visibles : " + noms.join(", ").toStdString());
    }
}

int fenetresX(qint64 pid)
{
    // xdotool search ends with status 1 when it finds nothing.
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!p.waitForFinished(20000))
        throw std::runtime_error("xdotool search --pid ne répond pas");
    // Skipping empty parts drops the piece after the last newline: "12\n34\n" counts 2, and no
    // output counts 0.
    return int(QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

void attendreFenetresX(qint64 pid, int nombre)
{
    QElapsedTimer chrono;
    chrono.start();
    while (fenetresX(pid) < nombre) {
        if (chrono.elapsed() > 20000)
            throw std::runtime_error("le programme ne montre pas " + std::to_string(nombre) + " fenêtres");
        QThread::msleep(50);
    }
}

}  // namespace soutien
