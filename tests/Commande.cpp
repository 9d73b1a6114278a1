/*
 * Gives each command-line run a temporary folder that is at once its working directory and its
 * PROGRAMDATA, with the configuration written there by the constructor. lancer() chains demarrer()
 * and terminer(); a test calls the two separately when it must act while the process runs.
 * Problems are recorded as test failures and do not throw.
 */
#include "Commande.h"

#include <QFile>

#include <gtest/gtest.h>

Commande::Commande(const QString& motDePasse, const QString& autresCles)
{
    EXPECT_TRUE(m_dossier.isValid());
    serveur::ecrireConfiguration(dossier(), serveur::adresse(), motDePasse, autresCles);
}

QByteArray Commande::lire(const QString& nom) const
{
    QFile f(chemin(nom));
    // A failed EXPECT does not stop the function: the caller then gets empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nom.toStdString();
    return f.readAll();
}

QString Commande::ecrire(const QString& nom, const QByteArray& contenu) const
{
    QFile f(chemin(nom));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(contenu), contenu.size());
    return f.fileName();
}

// Without a display: building the window's application would abort the program.
void Commande::demarrer(QProcess& p, const QStringList& arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Set explicitly so that a platform inherited from the tests' environment, such as offscreen,
    // cannot let a window open unnoticed.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PROGRAMDATA"), dossier());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dossier());
    p.start(QStringLiteral(PROGRAMME), arguments);
}

Resultat Commande::terminer(QProcess& p, const QStringList& arguments) const
{
    Resultat r;
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "toujours en cours : " << arguments.join(' ').toStdString();
        p.kill();
        p.waitForFinished();
        // The result keeps its code of -1 and its empty outputs.
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The raw bytes are kept beside the text because decoding replaces invalid UTF-8.
    r.octets = p.readAllStandardOutput();
    r.sortie = QString::fromUtf8(r.octets);
    r.erreur = QString::fromUtf8(p.readAllStandardError());
    for (const QString& sortie : {r.sortie, r.erreur})
        EXPECT_FALSE(sortie.contains(serveur::motDePasse())) << "mot de passe affiché";
    return r;
}

Resultat Commande::lancer(const QStringList& arguments) const
{
    QProcess p;
    demarrer(p, arguments);
    return terminer(p, arguments);
}
