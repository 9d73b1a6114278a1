#pragma once

// The real program on an X server, driven from outside as an operator would:
// a window manager, and the keys and clicks of xdotool. For the tests and the
// benchmark, which run under xvfb-run.

#include <QProcess>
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

// A window manager (openbox) for as long as the object lives: windows are
// activated and get the keyboard as on a desktop.
class GestionnaireFenetres {
public:
    GestionnaireFenetres();
    ~GestionnaireFenetres();
    GestionnaireFenetres(const GestionnaireFenetres&) = delete;
    GestionnaireFenetres& operator=(const GestionnaireFenetres&) = delete;

private:
    QProcess m_openbox;
};

}  // namespace soutien
