# Installation (cmake --install) and the Debian package (cpack -G DEB, or
# scripts/paquet.sh). Tests and benchmark have no install rule: they stay out.
#
# paquet/configuration-pda.png and the Windows icon paquet/configuration-pda.ico
# are the SVG rasterised once, kept in the sources so that building needs no
# ImageMagick:
#   convert -background none -density 96 paquet/configuration-pda.svg -strip PNG32:paquet/configuration-pda.png
#   convert -background none -density 96 paquet/configuration-pda.svg -depth 8 \
#           -define icon:auto-resize=256,48,32,16 paquet/configuration-pda.ico

include(GNUInstallDirs)

install(TARGETS configuration-pda brouiller-motdepasse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The guides next to the README, as in the sources, so that their relative
# links and images hold once installed.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
if(UNIX AND NOT APPLE)
  install(FILES paquet/configuration-pda.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES paquet/configuration-pda.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES paquet/configuration-pda.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  install(FILES paquet/com.zelvor_system.configuration_pda.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES paquet/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES paquet/zelvorKT4.conf.exemple DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples RENAME zelvorKT4.conf)
  # The role of least privilege, for the database's administrator.
  install(FILES sql/droits.sql DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES paquet/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME configuration-pda)

  # Manual pages and changelog compressed as Debian wants them: gzip -9, no
  # name or time stamp inside. Built with the program, so that any build of
  # it can be installed.
  find_program(PDA_GZIP gzip REQUIRED)
  set(pda_comprimes)
  foreach(fichier configuration-pda.1 brouiller-motdepasse.1 changelog.Debian)
    set(copie ${CMAKE_BINARY_DIR}/comprimes/${fichier})
    add_custom_command(
      OUTPUT ${copie}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/paquet/${fichier} ${copie}
      COMMAND ${PDA_GZIP} -9nf ${copie}
      DEPENDS paquet/${fichier}
      VERBATIM)
    list(APPEND pda_comprimes ${copie}.gz)
  endforeach()
  add_custom_target(pda_comprimes DEPENDS ${pda_comprimes})
  add_dependencies(configuration-pda pda_comprimes)
  install(FILES ${CMAKE_BINARY_DIR}/comprimes/configuration-pda.1.gz ${CMAKE_BINARY_DIR}/comprimes/brouiller-motdepasse.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/comprimes/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_VENDOR "${PDA_ORGANISATION}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/paquet)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of the items offered by the PDAs of each station")
set(CPACK_PACKAGE_DESCRIPTION
"configuration-pda is a desktop tool with a French user interface for the
PDA configurations of a station network stored in a Firebird 3 database.
For the configuration chosen in the list of stations it shows the article
sectors, article groups, articles and filters that the handheld terminals
offer, lets the operator move them between \"available\" and \"used\", and
writes the changes back in one transaction.

The server address, the user (SYSDBA unless a user holding only the
program's role, created by the installed droits.sql, is given) and its
scrambled password are read from
\"Zelvor System/zelvorKT4.conf\" in the user's configuration folder
(~/.config) or the system's (/etc/xdg), or under \$PROGRAMDATA when it is
set; the companion command brouiller-motdepasse produces the scrambled
form, and a commented example is installed with the documentation.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PDA_ORGANISATION} <configuration-pda@zelvor-system.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not seen by shlibdeps: the client library is loaded at run time, the
# window's font and Qt's French texts are looked up by name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, fonts-crosextra-carlito, qt6-translations-l10n")

include(CPack)
