#include "soutien/SessionX.h"

#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>

namespace soutien {

QString xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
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
    return xdotool({"search", "--sync", "--onlyvisible", "--name", '^' + titre + '$'}).section('\n', 0, 0);
}

int fenetresX(qint64 pid)
{
    // xdotool search ends with status 1 when it finds nothing.
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!p.waitForFinished(20000))
        throw std::runtime_error("xdotool search --pid ne répond pas");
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

GestionnaireFenetres::GestionnaireFenetres()
{
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted())
        throw std::runtime_error("openbox ne démarre pas");
}

GestionnaireFenetres::~GestionnaireFenetres()
{
    m_openbox.terminate();
    if (!m_openbox.waitForFinished(5000)) {
        m_openbox.kill();
        m_openbox.waitForFinished();
    }
}

}  // namespace soutien
