# What `cmake --install` puts into a prefix: the library (on Linux with its
# version and soname), its header, the tools, and what a consumer's build
# finds the library by: a pkg-config file and a CMake package with the
# imported target lexstore::lexstore. Both are relative to their own place,
# so the installed tree may move.
include(CMakePackageConfigHelpers)

set(lexstore_installed_tools lexbuild lexedit lexpack lexquery)
if(WIN32)
  list(APPEND lexstore_installed_tools lexsetup)
endif()
set(lexstore_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lexstore)

install(TARGETS lexstore EXPORT lexstoreTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES lexstore/include/lexstore.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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
configure_file(cmake/lexstore.pc.in lexstore.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lexstore.pc DESTINATION ${pkgconfig_dir})
