#pragma once

// The window's controls found by name, for the tests and the benchmark.

#include "model/Liste.h"
#include "ui/ListeVue.h"

#include <QWidget>

#include <stdexcept>
#include <string>

namespace soutien {

// The child of that name; throws when there is none.
template <class T = QWidget>
T* controle(const QWidget& fenetre, const char* nom)
{
    T* c = fenetre.findChild<T*>(QLatin1String(nom));
    if (!c)
        throw std::runtime_error(std::string("contrôle absent : ") + nom);
    return c;
}

inline TListe& modele(const TListeVue* vue) { return *static_cast<TListe*>(vue->model()); }

}  // namespace soutien
