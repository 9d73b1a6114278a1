#pragma once

#include "app/Configuration.h"
#include "db/ConfigurationPda.h"

#include <QWidget>

class QListView;

class TfrmPrincipale : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipale(QWidget* parent = nullptr);

private:
    void FormCreate();
    void afficherErreur(const QString& texte);

    TEnr_Config m_config;
    TConfigurationPda m_pda;
    QListView* tvStation = nullptr;
};
