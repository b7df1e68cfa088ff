# Every install rule. Installing puts plumvera, plumvera-trace and the codecs module side by side,
# where the programs find it; CPack turns that into a ZIP, and an NSIS installer where NSIS is
# available.

# The codecs module goes beside the programs, where they load it from; a Debian package lays
# everything out as the system's own programs are.
if(PLUMVERA_DEBIAN_PACKAGE)
  include(cmake/DebianPackage.cmake)
  return()
elseif(NOT WIN32)
  install(TARGETS plumvera plumvera-trace plumvera_codecs RUNTIME DESTINATION . LIBRARY DESTINATION .)
else()
  # Every DLL the executables import, found from their import tables in these folders; the
  # system's own DLLs stay out.
  set(PLUMVERA_RUNTIME_DIRS "$ENV{PATH}" CACHE STRING "Folders holding the DLLs the programs import")
  find_program(PLUMVERA_WINDEPLOYQT windeployqt HINTS "${Qt6_DIR}/../../../bin" "${Qt6_DIR}/../../../tools/Qt6/bin")
  if(PLUMVERA_WINDEPLOYQT)
    # Qt's own libraries, plugins and the platform integration come from windeployqt.
    install(TARGETS plumvera plumvera-trace plumvera_codecs
      RUNTIME_DEPENDENCIES
        PRE_EXCLUDE_REGEXES "api-ms-.*" "ext-ms-.*" "^Qt6.*"
        POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll"
        DIRECTORIES ${PLUMVERA_RUNTIME_DIRS}
      RUNTIME DESTINATION . LIBRARY DESTINATION .)
    install(CODE "execute_process(COMMAND \"${PLUMVERA_WINDEPLOYQT}\" --release --no-translations
      --no-system-d3d-compiler --no-opengl-sw \"\${CMAKE_INSTALL_PREFIX}/plumvera.exe\")")
  else()
    # A cross build (CMake cannot resolve runtime dependencies there): the DLLs come from the
    # import tables of the programs and of Qt's Windows platform plugin, which goes where Qt
    # looks for it beside the program.
    install(TARGETS plumvera plumvera-trace plumvera_codecs RUNTIME DESTINATION . LIBRARY DESTINATION .)
    find_package(Qt6 REQUIRED COMPONENTS Gui)
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin
      LIBRARY DESTINATION platforms RUNTIME DESTINATION platforms)
    # The licence of every library shipped, from the SDK, which records them as it builds.
    set(PLUMVERA_LICENSE_DIRS "${PLUMVERA_WINDOWS_PREFIX}/licenses"
      CACHE STRING "Folders holding the licences of the DLLs shipped, a folder per library")
    set(own "\${CMAKE_INSTALL_PREFIX}/plumvera.exe;\${CMAKE_INSTALL_PREFIX}/plumvera-trace.exe;\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:plumvera_codecs>")
    install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DOBJDUMP=${CMAKE_OBJDUMP}\"
      \"-DSTRIP=${CMAKE_STRIP}\"
      \"-DDIRECTORIES=${PLUMVERA_RUNTIME_DIRS}\" \"-DDESTINATION=\${CMAKE_INSTALL_PREFIX}\"
      \"-DFILES=${own};\${CMAKE_INSTALL_PREFIX}/platforms/qwindows.dll\"
      \"-DOWN=${own}\" \"-DLICENSES=${PLUMVERA_LICENSE_DIRS}\"
      -P \"${PROJECT_SOURCE_DIR}/cmake/CopyImportedDlls.cmake\" COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endif()

set(CPACK_PACKAGE_NAME "Plumvera")
set(CPACK_PACKAGE_VENDOR "${PLUMVERA_MAKER_STUDIO}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Plumvera")
set(CPACK_PACKAGE_EXECUTABLES "plumvera" "Plumvera")
set(CPACK_GENERATOR "ZIP")
if(WIN32)
  find_program(PLUMVERA_MAKENSIS makensis)
  if(PLUMVERA_MAKENSIS)
    # The installer: Plumvera-<version>-win64-setup.exe, from our own template (cmake/nsis).
    list(APPEND CPACK_GENERATOR "NSIS")
    set(CPACK_NSIS_EXECUTABLE "${PLUMVERA_MAKENSIS}")
    set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/LogoTervask.ico")
    # "Open with" for each type of the table of picture formats (PictureFormats.cmake).
    # CPack writes its variables into CPackConfig.cmake as quoted strings and reads them back,
    # which would expand the macro's parameter, ${MACRO}, to nothing: escaped to reach the
    # template as written.
    string(REPLACE "\${" "\\\${" CPACK_PLUMVERA_NSIS_IMAGE_TYPE_LINES
      "${PLUMVERA_NSIS_IMAGE_TYPE_LINES}")
    set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake")
    list(PREPEND CMAKE_MODULE_PATH "${PROJECT_SOURCE_DIR}/cmake/nsis")
  endif()
endif()
include(CPack)
