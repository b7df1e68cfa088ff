# Windows: the version information of an executable, shown in Explorer's properties.
function(plumvera_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(PLUMVERA_RC_NAME "${target}")
  set(PLUMVERA_RC_DESCRIPTION "${description}")
  configure_file("${PROJECT_SOURCE_DIR}/src/version.rc.in"
    "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
endfunction()
