# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix besides the two programs (whose
# rules are beside their targets): the desktop entry, the icons, the MIME types,
# the help topics and the man page of shelvio-cli. The system's desktop and
# MIME caches are refreshed only when installing into /usr or /usr/local
# directly; a staged install (DESTDIR, packages) leaves that to the package
# manager's triggers.
include(GNUInstallDirs)

set(SHELVIO_DATA ${PROJECT_SOURCE_DIR}/data)

install(FILES ${SHELVIO_DATA}/desktop/shelvio.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${SHELVIO_DATA}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
install(FILES ${SHELVIO_DATA}/mime/shelvio-catalogue.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The licence: the Debian-style copyright file where packages keep it, and the
# full text beside it.
install(FILES ${SHELVIO_DATA}/debian/copyright ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/shelvio)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ui/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/shelvio/help
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.png")

# The man page of shelvio-cli, made from its --help and --version.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(SHELVIO_CLI_MAN ${CMAKE_BINARY_DIR}/man/shelvio-cli.1)
  add_custom_command(
    OUTPUT ${SHELVIO_CLI_MAN}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --section=1
            "--name=command-line tool of the Shelvio ZX Spectrum software catalogue"
            --output=${SHELVIO_CLI_MAN} $<TARGET_FILE:shelvio-cli>
    COMMAND gzip -9 -n -f ${SHELVIO_CLI_MAN}
    DEPENDS shelvio-cli
    COMMENT "Writing the man page of shelvio-cli"
    VERBATIM)
  add_custom_target(shelvio-cli-man ALL DEPENDS ${SHELVIO_CLI_MAN}.gz)
  install(FILES ${SHELVIO_CLI_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man page for shelvio-cli")
endif()

install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "" AND CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    find_program(UPDATE_MIME_DATABASE update-mime-database)
    find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
    find_program(GTK_UPDATE_ICON_CACHE gtk-update-icon-cache)
    if(UPDATE_MIME_DATABASE)
      message(STATUS "Updating the MIME database in ${CMAKE_INSTALL_PREFIX}/share/mime")
      execute_process(COMMAND ${UPDATE_MIME_DATABASE} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
    if(UPDATE_DESKTOP_DATABASE)
      execute_process(COMMAND ${UPDATE_DESKTOP_DATABASE} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
    if(GTK_UPDATE_ICON_CACHE AND EXISTS "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/index.theme")
      execute_process(COMMAND ${GTK_UPDATE_ICON_CACHE} -q -t "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor")
    endif()
  endif()
]])
