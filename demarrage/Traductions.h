#pragma once

class QCoreApplication;

// Qt's own texts in French, when the translations are installed.
void installerTraductionsQt(QCoreApplication& application);
