# The installed form: the program, its menu entry, its icon and its AppStream entry in
# their standard places, and a Debian package of them (cpack -G DEB in the build folder).
include(GNUInstallDirs)

set(QUILLORY_APP_ID io.github.quillory.Quillory)

# The icon in the hicolor theme's sizes, drawn by the program's own icon code.
set(quillory_icon_stamp ${CMAKE_BINARY_DIR}/icons/hicolor/256x256/apps/${QUILLORY_APP_ID}.png)
add_custom_command(OUTPUT ${quillory_icon_stamp}
  COMMAND quillory-icons ${CMAKE_BINARY_DIR}/icons ${QUILLORY_APP_ID}
  DEPENDS quillory-icons
  COMMENT "Drawing the program's icon for installing")
add_custom_target(quillory_icons ALL DEPENDS ${quillory_icon_stamp})

install(TARGETS quillory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${QUILLORY_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${QUILLORY_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cash journal of buys and sells with exact totals")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillory keeps a journal of buy and sell entries with exact totals, queries date ranges,\n and backs up and restores its one encrypted data file. Chinese interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUILLORY_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillory developers <quillory@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries (Qt, SQLCipher, libsodium, OpenSSL) come from dpkg-shlibdeps; what the program
# loads or reads at run time without linking it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLCipher is named with its version too: the library's soname does not tell 4.6.1 (the
# file format and defences the program relies on) from an earlier 4.x.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n, libsqlcipher1 (>= 4.6.1)")
include(CPack)
