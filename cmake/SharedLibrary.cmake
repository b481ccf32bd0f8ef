# lexstore_limit_exports(TARGET MAP): on Linux, a shared library of ours
# gets its version and soname (lib<name>.so.1 names the binary interface;
# it changes only with the major version), and only the symbols that MAP
# lists leave it: template code of the standard library would otherwise
# leave as well. (A sanitized build leaves the sanitizer runtime to the
# program, so it may not insist on every symbol being defined.)
function(lexstore_limit_exports target map)
  if(WIN32)
    return()
  endif()
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             LINK_DEPENDS ${map})
  if(NOT LEXSTORE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
endfunction()
