# What `cmake --install` puts under the prefix, and the Debian packages `cpack -G DEB` make of it.
# Games go to PREFIX/games (/usr/games in the package, /usr/local/games for a local install), as
# Debian's rules for games have it; -DCMAKE_INSTALL_BINDIR=bin puts them in bin/ instead.
# A build folder configured before kept GNUInstallDirs' own default, which is not a choice.
get_property(dw_bindir_help CACHE CMAKE_INSTALL_BINDIR PROPERTY HELPSTRING)
if(CMAKE_INSTALL_BINDIR STREQUAL "bin" AND dw_bindir_help STREQUAL "User executables (bin)")
  unset(CMAKE_INSTALL_BINDIR CACHE)
endif()
set(CMAKE_INSTALL_BINDIR games CACHE PATH "Where the programs go, under the prefix (games)")
include(GNUInstallDirs)

# Whoever builds the package answers for it; Debian packagers' DEBFULLNAME and DEBEMAIL count.
set(dw_maintainer "The Driftwood developers <driftwood@driftwood.invalid>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(dw_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(dw_maintainer "$ENV{DEBEMAIL}")
  endif()
endif()
set(DW_PACKAGE_MAINTAINER "${dw_maintainer}" CACHE STRING
    "The package's maintainer, as \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL)")

install(TARGETS driftwood driftwood-mapkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET driftwood-lobby)
  install(TARGETS driftwood-lobby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The game finds its assets as share/driftwood beside the programs' folder.
install(DIRECTORY ${DW_BUILD_ASSETS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/driftwood)
# The catalogues where gettext's own layout has them: share/locale/LANG/LC_MESSAGES/driftwood.mo.
# The game binds share/locale beside its assets folder.
install(DIRECTORY ${DW_BUILD_LOCALE_DIR}/ DESTINATION ${CMAKE_INSTALL_LOCALEDIR})
install(DIRECTORY ${DW_BUILD_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.driftwood.Driftwood.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry and the lobby's unit name the programs by their installed path, which is known
# only when installing (cpack installs into /usr whatever the build was configured with). Each
# install fills them in a folder of its own, so that installs side by side do not meet.
set(dw_configured ${CMAKE_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${dw_configured})
set(dw_fill_in [[
  function(dw_install_filled_in name destination)
    set(DW_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/@BINDIR@")
    set(DW_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/@DOCDIR@")
    if(IS_ABSOLUTE "@BINDIR@")
      set(DW_INSTALL_FULL_BINDIR "@BINDIR@")
    endif()
    if(IS_ABSOLUTE "@DOCDIR@")
      set(DW_INSTALL_FULL_DOCDIR "@DOCDIR@")
    endif()
    string(MD5 run "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    configure_file("@SOURCE@/dist/${name}" "@CONFIGURED@/${run}/${name}" @ONLY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES "@CONFIGURED@/${run}/${name}")
  endfunction()
]])
foreach(pair BINDIR=${CMAKE_INSTALL_BINDIR} DOCDIR=${CMAKE_INSTALL_DOCDIR} SOURCE=${CMAKE_SOURCE_DIR}
             CONFIGURED=${dw_configured})
  string(REGEX REPLACE "=.*" "" key "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
  string(REPLACE "@${key}@" "${value}" dw_fill_in "${dw_fill_in}")
endforeach()
install(CODE "${dw_fill_in}")
install(CODE "dw_install_filled_in(org.driftwood.Driftwood.desktop ${CMAKE_INSTALL_DATADIR}/applications)")
if(TARGET driftwood-lobby)
  install(CODE "dw_install_filled_in(driftwood-lobby.service lib/systemd/system)")
endif()

# Manual pages, gzipped as Debian wants them; the changelog too, filled in with the maintainer.
find_program(DW_GZIP gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog ${dw_configured}/changelog @ONLY)
set(dw_docs_gz)
foreach(page driftwood.6 driftwood-lobby.6 driftwood-mapkit.6 changelog)
  if(page STREQUAL "changelog")
    set(in ${dw_configured}/changelog)
  else()
    set(in ${CMAKE_SOURCE_DIR}/dist/${page})
  endif()
  add_custom_command(OUTPUT ${dw_configured}/${page}.gz
    COMMAND ${DW_GZIP} -9nc ${in} > ${dw_configured}/${page}.gz
    DEPENDS ${in}
    COMMENT "Compressing ${page}")
  list(APPEND dw_docs_gz ${dw_configured}/${page}.gz)
endforeach()
add_custom_target(dw_docs ALL DEPENDS ${dw_docs_gz})
install(FILES ${dw_configured}/driftwood.6.gz ${dw_configured}/driftwood-mapkit.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET driftwood-lobby)
  install(FILES ${dw_configured}/driftwood-lobby.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
install(FILES ${dw_configured}/changelog.gz ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME driftwood)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person raft survival game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Survive on a raft in the open sea: hook floating debris, craft, build the
raft out on a 3D grid, fish, cook, grow food and keep the shark away. Shared
games of up to eight players meet on the lobby server that comes with it.")
set(CPACK_PACKAGE_CONTACT "${DW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY driftwood)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the programs themselves; the font is loaded at run time, and
# Mesa's drivers only where the machine has no OpenGL driver of its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# Stripped programs, their debug information in driftwood-dbgsym (a .ddeb), where the crash report
# finds it by build id once installed. CPack splits it off itself, so it must get them unstripped.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/dist/fix-dbgsym.cmake)
include(CPack)
