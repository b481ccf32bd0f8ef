# What `cmake --install` puts into a prefix: the library and its C
# companion lexstore_c (on Linux with their versions and sonames), their
# headers, the tools, lexd with its service unit and example settings, and
# what a consumer's build finds the libraries by: pkg-config files and a
# CMake package with the imported targets lexstore::lexstore and
# lexstore::lexstore_c. Both are relative to their own place,
# so the installed tree may move.
include(CMakePackageConfigHelpers)

set(lexstore_installed_tools lexbuild lexedit lexpack lexquery)
if(WIN32)
  list(APPEND lexstore_installed_tools lexsetup)
elseif(TARGET lexd)
  list(APPEND lexstore_installed_tools lexd)
endif()
set(lexstore_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lexstore)

install(TARGETS lexstore lexstore_c EXPORT lexstoreTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES lexstore/include/lexstore.h capi/include/lexstore_c.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET lexd)
  # The service unit names the installed program and settings by their full paths.
  configure_file(server/lexd.service.in lexd.service @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lexd.service DESTINATION lib/systemd/system)
  install(FILES server/lexd.conf DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS ${lexstore_installed_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT lexstoreTargets NAMESPACE lexstore:: DESTINATION ${lexstore_package_dir})
configure_package_config_file(cmake/lexstoreConfig.cmake.in lexstoreConfig.cmake
  INSTALL_DESTINATION ${lexstore_package_dir})
write_basic_package_version_file(lexstoreConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lexstoreConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/lexstoreConfigVersion.cmake
  DESTINATION ${lexstore_package_dir})

# pkg-config's ${pcfiledir} is the folder of the .pc file itself.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LEXSTORE_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" LEXSTORE_PC_PREFIX "\${pcfiledir}/${LEXSTORE_PC_PREFIX}")
foreach(package lexstore lexstore_c)
  configure_file(cmake/${package}.pc.in ${package}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}.pc DESTINATION ${pkgconfig_dir})
endforeach()
