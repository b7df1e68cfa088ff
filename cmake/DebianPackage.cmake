# The Debian package plumvera_<version>_amd64.deb: both programs in /usr/bin, the codecs module in
# the package's own folder of the system's library folder, a menu entry that opens pictures, the icon in the hicolor theme, the
# AppStream metainfo, manual pages, the copyright file and the changelog. The package depends on
# the Debian libraries the binaries link, as dpkg-shlibdeps finds them.

set(linux "${PROJECT_SOURCE_DIR}/resources/linux")
set(generated "${PROJECT_BINARY_DIR}/debian-package")
file(MAKE_DIRECTORY "${generated}")

install(TARGETS plumvera plumvera-trace RUNTIME DESTINATION bin)
# Out of the folders the dynamic linker searches: a module the programs load, not a library.
install(TARGETS plumvera_codecs LIBRARY DESTINATION "${PLUMVERA_PACKAGE_MODULE_FOLDER}")

configure_file("${linux}/plumvera.desktop.in" "${generated}/plumvera.desktop" @ONLY)
install(FILES "${generated}/plumvera.desktop" DESTINATION share/applications)
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES "${linux}/icons/plumvera-${size}.png"
    DESTINATION "share/icons/hicolor/${size}x${size}/apps" RENAME plumvera.png)
endforeach()

set(PLUMVERA_COMPONENT_ID "example.plumvera.Plumvera"
  CACHE STRING "The AppStream component's id: the maker's domain reversed, and the program")
configure_file("${linux}/plumvera.metainfo.xml.in"
  "${generated}/${PLUMVERA_COMPONENT_ID}.metainfo.xml" @ONLY)
install(FILES "${generated}/${PLUMVERA_COMPONENT_ID}.metainfo.xml" DESTINATION share/metainfo)

# The manual pages, compressed as Debian keeps them: plumvera-trace's made from its own --help.
find_program(PLUMVERA_HELP2MAN help2man REQUIRED)
find_program(PLUMVERA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${generated}/plumvera-trace.1.gz"
  COMMAND "${PLUMVERA_HELP2MAN}" --no-info --no-discard-stderr
    --name "trace signature photos into clean SVG files"
    --output "${generated}/plumvera-trace.1" "$<TARGET_FILE:plumvera-trace>"
  COMMAND "${PLUMVERA_GZIP}" -9nf "${generated}/plumvera-trace.1"
  DEPENDS plumvera-trace plumvera_codecs VERBATIM)
add_custom_command(OUTPUT "${generated}/plumvera.1.gz"
  COMMAND "${PLUMVERA_GZIP}" -9nc "${linux}/plumvera.1" > "${generated}/plumvera.1.gz"
  DEPENDS "${linux}/plumvera.1")
configure_file("${linux}/changelog.in" "${generated}/changelog" @ONLY)
add_custom_command(OUTPUT "${generated}/changelog.gz"
  COMMAND "${PLUMVERA_GZIP}" -9nc "${generated}/changelog" > "${generated}/changelog.gz"
  DEPENDS "${generated}/changelog")
add_custom_target(plumvera_package_documents ALL DEPENDS
  "${generated}/plumvera-trace.1.gz" "${generated}/plumvera.1.gz" "${generated}/changelog.gz")
install(FILES "${generated}/plumvera.1.gz" "${generated}/plumvera-trace.1.gz"
  DESTINATION share/man/man1)
configure_file("${linux}/copyright.in" "${generated}/copyright" @ONLY)
install(FILES "${generated}/copyright" "${generated}/changelog.gz" DESTINATION share/doc/plumvera)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME "plumvera")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLUMVERA_MAKER_STUDIO} <${PLUMVERA_MAKER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PLUMVERA_MAKER_WEB}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary line is the project's description; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Plumvera traces a photographed or scanned signature into an SVG file holding
one black path filled with the even-odd rule, so that the paper and the holes
in the strokes stay see-through. It opens phone photos, scans and transparent
PNG files from signature pads; plumvera-trace does the same from the command
line, for one photo or many.")
set(CPACK_PACKAGE_NAME "plumvera")
set(CPACK_PACKAGE_VENDOR "${PLUMVERA_MAKER_STUDIO}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
include(CPack)
