#pragma once

#include <QObject>

// SIGTERM, SIGINT and SIGHUP, delivered in the event loop rather than in the
// handler. Create it before the database client library loads: that library
// installs its own handlers for SIGINT and SIGTERM and calls the ones it finds.
// One instance at a time; its handlers stay installed after it is gone, and
// signals then go unheard. Does nothing where there are no such signals.
class TSignauxArret : public QObject {
    Q_OBJECT
public:
    explicit TSignauxArret(QObject* parent = nullptr);

    int recu() const { return m_signal; }  // the last signal delivered, 0 before any

signals:
    void arret(int signal);

private:
    void lire();

    int m_signal = 0;
};
