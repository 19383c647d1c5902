# What `cmake --install` and the Debian package put on a machine: the
# programs (on Linux the tray program too), the two stand-ins when they are
# built, their manual pages, the example configuration, the copyright file
# and changelog, and the systemd user units, all in the component
# `orvantel`.
include(GNUInstallDirs)

set(stand_ins "")
foreach(stand_in orvantel-handheld-sim orvantel-discord-sim)
  if(TARGET ${stand_in})
    list(APPEND stand_ins ${stand_in})
  endif()
endforeach()

set(programs orvantel)
if(TARGET orvantel-tray)
  list(APPEND programs orvantel-tray)
endif()
install(TARGETS ${programs} ${stand_ins} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvantel)

install(FILES orvantel.ini.example DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT orvantel)

# The rest is for Linux: manual pages, changelog, copyright file, systemd
# user units and Debian package.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# Manual pages with the version filled in, and they and the changelog
# compressed as Debian wants them: gzip -9, without name or time stamp.
# The program's own page names installed paths, so it is made by the install
# step (below); the stand-ins' pages at build time.
find_program(ORVANTEL_GZIP gzip REQUIRED)
set(man_pages "")
# Every page but the program's own, which the install step makes.
foreach(page ${programs} ${stand_ins})
  if(NOT page STREQUAL "orvantel")
    list(APPEND man_pages ${page}.1)
  endif()
endforeach()
set(compressed_docs "")
foreach(page ${man_pages})
  configure_file(doc/${page} ${CMAKE_BINARY_DIR}/doc/${page} @ONLY)
  list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/doc/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT orvantel)
endforeach()
configure_file(packaging/debian/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND compressed_docs ${CMAKE_BINARY_DIR}/doc/changelog.gz)
foreach(compressed ${compressed_docs})
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${ORVANTEL_GZIP} -9 -n -f -k ${plain}
    DEPENDS ${plain}
    VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz packaging/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT orvantel)

# The changelog's newest entry names the version being built, or the
# package would claim another one.
file(STRINGS packaging/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^orvantel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()

# systemd looks for user units in <prefix>/lib/systemd/user for the prefixes
# /usr and /usr/local alike (`systemd-analyze --user unit-paths`); the
# multiarch libdir of GNUInstallDirs would be wrong here.
set(ORVANTEL_USER_UNIT_DIR lib/systemd/user)

# A unit names its program by its absolute installed path, which is known
# only at install time: `cmake --install --prefix` and CPack both choose the
# prefix then. So each unit is configured by the install step itself,
# straight into its destination (DESTDIR included) and into the install
# manifest. orvantel.service runs the console program, orvantel-tray.service
# the tray program in the graphical session.
foreach(program ${programs})
  install(CODE "
    set(orvantel_unit_template [[${CMAKE_CURRENT_SOURCE_DIR}/packaging/${program}.service.in]])
    set(orvantel_unit_dir [[${ORVANTEL_USER_UNIT_DIR}]])
    set(orvantel_bindir [[${CMAKE_INSTALL_BINDIR}]])
    set(orvantel_program [[${program}]])
  " COMPONENT orvantel)
  install(CODE [[
    set(ORVANTEL_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${orvantel_bindir}/${orvantel_program}")
    set(orvantel_unit "${CMAKE_INSTALL_PREFIX}/${orvantel_unit_dir}/${orvantel_program}.service")
    message(STATUS "Installing: $ENV{DESTDIR}${orvantel_unit}")
    # Its mode is set, not taken from the template (a checkout may make that 0664).
    configure_file("${orvantel_unit_template}" "$ENV{DESTDIR}${orvantel_unit}" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${orvantel_unit}")
  ]] COMPONENT orvantel)
endforeach()

# The program's manual page names the example and the unit where this
# install puts them (/usr/local/... for `make install`, /usr/... for the
# package): configured, like the unit, by the install step once the prefix
# is known, then compressed into its destination.
install(CODE "
  set(orvantel_man_template [[${CMAKE_CURRENT_SOURCE_DIR}/doc/orvantel.1]])
  set(orvantel_man_dir [[${CMAKE_INSTALL_MANDIR}/man1]])
  set(orvantel_doc_dir [[${CMAKE_INSTALL_DOCDIR}]])
  set(orvantel_gzip [[${ORVANTEL_GZIP}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
" COMPONENT orvantel)
install(CODE [[
  set(ORVANTEL_INSTALLED_EXAMPLE "${CMAKE_INSTALL_PREFIX}/${orvantel_doc_dir}/orvantel.ini.example")
  set(ORVANTEL_INSTALLED_UNIT "${CMAKE_INSTALL_PREFIX}/${orvantel_unit_dir}/orvantel.service")
  set(orvantel_man_page "${CMAKE_INSTALL_PREFIX}/${orvantel_man_dir}/orvantel.1")
  message(STATUS "Installing: $ENV{DESTDIR}${orvantel_man_page}.gz")
  # Configured beside its destination, so that installs to other prefixes
  # at the same time never share a file; gzip replaces it with the .gz.
  configure_file("${orvantel_man_template}" "$ENV{DESTDIR}${orvantel_man_page}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND "${orvantel_gzip}" -9 -n -f "$ENV{DESTDIR}${orvantel_man_page}"
    RESULT_VARIABLE orvantel_gzip_status)
  if(NOT orvantel_gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress $ENV{DESTDIR}${orvantel_man_page}")
  endif()
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${orvantel_man_page}.gz")
]] COMPONENT orvantel)

# Installing and packaging take what is built and build nothing themselves
# (every caller builds first), so packaging a tree under test never relinks
# a binary that a test is running.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The Debian package: `cpack -G DEB` in the build directory. Its install step
# runs with DESTDIR set and the real prefix /usr, so the unit above names
# /usr/bin/orvantel and not the staging directory.
set(CPACK_GENERATOR DEB)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME orvantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows the game running on a PS Vita as Discord Rich Presence")
# One line per description line, each under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [[Orvantel polls the status service of a PS Vita on the local network and
publishes the running game, with its start time and image, as the Rich
Presence of the local Discord client. A text status screen shows both links;
orvantel-tray shows them in the desktop's notification area instead.
Includes stand-ins for the handheld and for Discord to try it without either.]])
set(CPACK_PACKAGE_CONTACT "Orvantel developers <maintainers@orvantel.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian ships binaries without their debug sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Depends is computed by dpkg-shlibdeps from the libraries the binaries link
# (on Debian 12 inih's parser is libinih1), with libcurl4 beside them: the
# cover-art lookup loads it when it first asks (so shlibdeps cannot see it),
# and it recommends ca-certificates, the CAs it checks SteamGridDB against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libcurl4)
# xdg-mime records the launch handler as the default for its URL scheme;
# without it the program runs, and says once that it could not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
