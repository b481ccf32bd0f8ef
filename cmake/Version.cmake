# Every Windows binary carries a version resource made from one template, so
# that its properties and version queries name the product and the project's
# version; nothing else has to be kept in step when the version changes.
#   lexstore_add_version_resource(TARGET DESCRIPTION [LANGUAGE hhhh])
# LANGUAGE is the language of the texts (a Windows language id in hex,
# 0409 for US English by default).
set(LEXSTORE_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(lexstore_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LANGUAGE" "" ${ARGN})
  set(VERSION_NAME ${target})
  set(VERSION_DESCRIPTION ${description})
  set(VERSION_LANGUAGE 0409)
  if(ARG_LANGUAGE)
    set(VERSION_LANGUAGE ${ARG_LANGUAGE})
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(prefix ${target} PREFIX)
  if(NOT prefix)
    set(prefix "")
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(VERSION_FILE_TYPE VFT_DLL)
    set(VERSION_FILE_NAME ${prefix}${target}${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(VERSION_FILE_TYPE VFT_APP)
    set(VERSION_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  configure_file(${LEXSTORE_VERSION_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
endfunction()
