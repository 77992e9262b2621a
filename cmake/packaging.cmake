# The tool's man page and bash completion, and the Debian packages built from the release
# build with CPack: `quorvel` (the tool, statically linked with the library) and
# `libquorvel-dev` (headers, static library, CMake package, pkg-config file), each with its
# copyright and changelog under share/doc as Debian wants them.

set(QUORVEL_DEB_MAINTAINER "Quorvel developers <quorvel@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

# Debian wants man pages and changelogs compressed with gzip -9 and no time stamp (-n).
function(quorvel_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${input} > ${output}
    DEPENDS ${input} VERBATIM)
endfunction()

set(docs ${PROJECT_BINARY_DIR}/packaging)
# The man page and the completion are what the tool's own entries make (doc/quorvel.1 and
# completions/quorvel.bash hold the same, and a test keeps them so).
add_custom_command(OUTPUT ${docs}/quorvel.1 ${docs}/quorvel.bash
  COMMAND quorvel-cli --generate man > ${docs}/quorvel.1
  COMMAND quorvel-cli --generate complete-bash > ${docs}/quorvel.bash
  DEPENDS quorvel-cli VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${docs}/changelog @ONLY)
quorvel_gzip(${docs}/quorvel.1 ${docs}/quorvel.1.gz)
quorvel_gzip(${docs}/changelog ${docs}/changelog.gz)
add_custom_target(quorvel_docs ALL DEPENDS ${docs}/quorvel.1.gz ${docs}/quorvel.bash
  ${docs}/changelog.gz)

install(FILES ${docs}/quorvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
install(FILES ${docs}/quorvel.bash
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
  RENAME quorvel COMPONENT tool)
foreach(component_package tool:quorvel dev:libquorvel-dev)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_package.cmake)
set(CPACK_COMPONENTS_ALL tool dev)
set(CPACK_PACKAGE_FILE_NAME quorvel_${PROJECT_VERSION}_${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME quorvel)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
  "table of contents of a game's map files
quorvel reads a map file's header, index header, the two translation
constants (primary and secondary magic) and its tag table: the class code,
identifier, offset, size and name of every tag. It shows them as text, JSON
or CSV, reads many maps at once on every core, and never writes to a map.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libquorvel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "C++17 library reading the table of contents of game map files
The quorvel library opens a map file and reads its header, index header,
primary and secondary magic and tag table into plain records. This package
holds the headers, the static library, the CMake package (find_package of
Quorvel) and the pkg-config file.")
# The library is static: a program built with it needs nothing of this package at run time.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libstdc++-12-dev | libstdc++-dev")

set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
