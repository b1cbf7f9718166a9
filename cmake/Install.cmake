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

# Debian's own files for the package: the copyright, the changelog and a manual page made
# from --help. Built by scripts/package.sh (target quillory_docs, which needs help2man).
set(quillory_docs ${CMAKE_BINARY_DIR}/docs)
add_custom_command(OUTPUT ${quillory_docs}/changelog.gz ${quillory_docs}/quillory.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quillory_docs}
  COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/packaging/changelog' > '${quillory_docs}/changelog.gz'"
  # In UTF-8, for the Chinese of --help; with ~ for the home folder that --help names.
  COMMAND sh -c "env -u XDG_DATA_HOME HOME='~' LC_ALL=C.UTF-8 \
                 help2man --no-info --locale=C.UTF-8 --section=1 \
                 --name='cash journal of buys and sells' \
                 '$<TARGET_FILE:quillory>' | gzip -9n > '${quillory_docs}/quillory.1.gz'"
  DEPENDS quillory ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Writing the changelog and the manual page for the package"
  VERBATIM)
add_custom_target(quillory_docs DEPENDS ${quillory_docs}/changelog.gz ${quillory_docs}/quillory.1.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${quillory_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillory OPTIONAL)
install(FILES ${quillory_docs}/quillory.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cash journal of buys and sells with exact totals")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillory keeps a journal of buy and sell entries with exact totals,\n queries date ranges, and backs up and restores its one encrypted data\n file. Chinese interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUILLORY_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quillory developers <quillory@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries (Qt, SQLCipher, libsodium, OpenSSL) come from dpkg-shlibdeps; what the program
# loads or reads at run time without linking it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLCipher is named with its version too: the library's soname does not tell 4.6.1 (the
# file format and defences the program relies on) from an earlier 4.x.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, fonts-noto-cjk, fonts-wqy-zenhei, qt6-translations-l10n, libsqlcipher1 (>= 4.6.1)")
include(CPack)
