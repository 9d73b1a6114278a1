/*
 * Loads Qt's French qtbase texts and installs them in the application.
 */
#include "demarrage/Traductions.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

void installerTraductionsQt(QCoreApplication& application)
{
    auto traduction = std::make_unique<QTranslator>();
    if (!traduction->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    application.installTranslator(traduction.get());
    // The application now owns the translator; when the load fails, the unique_ptr deletes it.
    traduction.release()->setParent(&application);
}
