# Installation (cmake --install) and the Debian package (cpack -G DEB, or
# scripts/paquet.sh). Tests and benchmark have no install rule: they stay out.
#
# paquet/configuration-pda.png is the SVG rasterised once, kept in the sources
# so that building needs no ImageMagick:
#   convert -background none -density 96 paquet/configuration-pda.svg -strip PNG32:paquet/configuration-pda.png

include(GNUInstallDirs)

install(TARGETS configuration-pda brouiller-motdepasse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(UNIX AND NOT APPLE)
  install(FILES paquet/configuration-pda.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES paquet/configuration-pda.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES paquet/configuration-pda.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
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

The server address and the scrambled SYSDBA password are read from
\$PROGRAMDATA/Zelvor System/zelvorKT4.conf; the companion command
brouiller-motdepasse produces the scrambled form.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PDA_ORGANISATION} <configuration-pda@zelvor-system.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not seen by shlibdeps: the client library is loaded at run time, the
# window's font and Qt's French texts are looked up by name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, fonts-crosextra-carlito, qt6-translations-l10n")

include(CPack)
