#pragma once

// The real program on an X server, driven from outside as an operator would,
// by the keys and clicks of xdotool (a window manager runs in a Bureau). For
// the tests and the benchmark, which run under xvfb-run.

#include <QString>
#include <QStringList>

namespace soutien {

// Runs xdotool and returns what it printed; throws when it fails or takes over 20 s.
QString xdotool(const QStringList& arguments);

// The window of that exact title, once it is shown.
QString fenetreX(const QString& titre);

// Waits until the program shows at least that many windows (a menu is one); throws after 20 s.
void attendreFenetresX(qint64 pid, int nombre);
int fenetresX(qint64 pid);

}  // namespace soutien
