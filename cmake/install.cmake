include(CMakePackageConfigHelpers)

set(QUORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)

install(TARGETS quorvel quorvel_render EXPORT QuorvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/quorvel/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel
  COMPONENT dev
  FILES_MATCHING PATTERN "*.hpp"
  PATTERN "internal" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/generated/quorvel/version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvel COMPONENT dev)

install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${QUORVEL_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake
  INSTALL_DESTINATION ${QUORVEL_CMAKE_DIR})
# While the major version is 0 each minor version may break the API: only the same minor is
# accepted (find_package(Quorvel 0.5) takes 0.5.x, not 0.4 or 0.6).
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(quorvel_compatibility SameMinorVersion)
else()
  set(quorvel_compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  COMPATIBILITY ${quorvel_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake
              ${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${QUORVEL_CMAKE_DIR} COMPONENT dev)

# The prefix is found from where the .pc file lies (${pcfiledir}), so that the file is right
# wherever the tree is installed (cmake --install --prefix P) or moved afterwards.
set(QUORVEL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QUORVEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH quorvel_pc_up /quorvel-prefix/${QUORVEL_PC_DIR} /quorvel-prefix)
  string(REGEX REPLACE "/$" "" quorvel_pc_up "${quorvel_pc_up}")
  set(QUORVEL_PC_PREFIX "\${pcfiledir}/${quorvel_pc_up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(QUORVEL_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(QUORVEL_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# std::thread needs -pthread at a static link; a shared library brings it along itself.
get_target_property(quorvel_type quorvel TYPE)
if(quorvel_type STREQUAL "STATIC_LIBRARY")
  set(QUORVEL_PC_LIBS "-L\${libdir} -lquorvel -pthread")
  set(QUORVEL_PC_LIBS_PRIVATE "")
else()
  set(QUORVEL_PC_LIBS "-L\${libdir} -lquorvel")
  set(QUORVEL_PC_LIBS_PRIVATE "-pthread")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel.pc.in ${PROJECT_BINARY_DIR}/quorvel.pc @ONLY)
# The render library's file names the library's as a requirement: its libraries and flags follow.
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel-render.pc.in
  ${PROJECT_BINARY_DIR}/quorvel-render.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvel.pc ${PROJECT_BINARY_DIR}/quorvel-render.pc
  DESTINATION ${QUORVEL_PC_DIR} COMPONENT dev)
