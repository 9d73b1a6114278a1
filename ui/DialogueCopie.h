#pragma once

#include "db/Diffusion.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// Chooses where a configuration is copied to: every other configuration with
// a check box, a find field over them, and Remplacer or Ajouter. Return in the
// find goes to the lines; elsewhere it presses Copier once a line is checked.
class TDialogueCopie : public QDialog {
    Q_OBJECT
public:
    TDialogueCopie(const TConfigurationStation& source, const QList<TConfigurationStation>& autres,
                   QWidget* parent = nullptr);

    // The checked configurations, in list order.
    QList<qint64> cibles() const;
    TModeDiffusion mode() const;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void filtrer(const QString& texte);
    // Checks or unchecks the entries the find shows.
    void cocher(bool coche);
    void actualiser();

    QLineEdit* m_recherche;
    QTreeWidget* m_liste;
    QRadioButton* m_remplacer;
    QRadioButton* m_ajouter;
    QLabel* m_compte;
    QPushButton* m_copier;
};
