/*
 * Runs the linked tests under one Qt application object, with widgets and the accessible lists
 * only when FENETRE is defined.
 */
#ifdef FENETRE
#include "ui/ListeAccessible.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    Application application(argc, argv);
#ifdef FENETRE
    accessibilite::installer();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
