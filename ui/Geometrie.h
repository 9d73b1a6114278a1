#pragma once

// Where the window's controls stand, in pixels, each within its parent.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace geometrie {

inline constexpr QSize fenetre{950, 604};  // client area

// The bottom bar and its buttons.
inline constexpr int hauteurPanel1 = 41;
inline constexpr QRect btnValider{536, 8, 75, 25};
inline constexpr QRect btnQuitter{864, 8, 75, 25};

// The station pane on the left, and the tabs of the pages.
inline constexpr int largeurPanel2 = 225;
inline constexpr QSize onglet{120, 32};
// The name of the configuration on display, right of the four tabs, clear of
// the window's edge.
inline constexpr int largeurConfigurationAffichee = 230;
inline constexpr int margeConfigurationAffichee = 8;

// The same on each category page.
inline constexpr QPoint etiquetteDispo{16, 8};
inline constexpr QPoint etiquetteUtil{392, 8};
inline constexpr QRect listeDispo{16, 24, 305, 489};
inline constexpr QRect listeUtil{392, 24, 305, 489};
inline constexpr QRect boutonAjouter{344, 32, 24, 24};
inline constexpr QRect boutonSupprimer{344, 64, 24, 24};

}  // namespace geometrie
