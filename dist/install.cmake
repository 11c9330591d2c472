# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

install(TARGETS driftwood driftwood-mapkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET driftwood-lobby)
  install(TARGETS driftwood-lobby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The game finds its assets as share/driftwood beside bin/.
install(DIRECTORY ${DW_BUILD_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/driftwood)
install(DIRECTORY ${DW_BUILD_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.driftwood.Driftwood.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.driftwood.Driftwood.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/driftwood.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/dist/driftwood-lobby.service)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/driftwood-lobby.service DESTINATION lib/systemd/system)
endif()

set(CPACK_PACKAGE_NAME driftwood)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person raft survival game")
set(CPACK_PACKAGE_DESCRIPTION "Survive on a raft in the open sea: hook floating debris, craft, build the raft out on a 3D grid, fish, cook, grow food and keep the shark away.")
set(CPACK_PACKAGE_CONTACT "The Driftwood developers <driftwood@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY driftwood)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the programs themselves; the font and the software OpenGL
# drivers are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libgl1-mesa-dri")
include(CPack)
