# The picture formats the programs open, in one table: each line a format's name, its media type,
# its file name extensions and, for a format read by an optional library, the build option that
# holds it (a build without the library leaves the format out everywhere). Made from it: the list of extensions the programs know a picture
# by (the open dialog's filter, a dropped file), the names an unknown file's refusal lists, the
# menu entry's and AppStream's media types, the installer's "Open with" types, and a list the
# installer's test checks.
set(PLUMVERA_PICTURE_FORMATS
  "PNG|image/png|.png"
  "JPEG|image/jpeg|.jpg .jpeg"
  "BMP|image/bmp|.bmp"
  "TIFF|image/tiff|.tif .tiff"
  "WebP|image/webp|.webp"
  "PNM|image/x-portable-anymap|.pnm .pbm .pgm .ppm"
  "HEIC|image/heic|.heic|PLUMVERA_HEIF"
  "HEIF|image/heif|.heif .hif|PLUMVERA_HEIF")

set(PLUMVERA_PICTURE_EXTENSIONS "")
set(PLUMVERA_PICTURE_MEDIA_TYPES "")
set(format_names "")
set(PLUMVERA_HEIF_OPENS false)
foreach(format IN LISTS PLUMVERA_PICTURE_FORMATS)
  string(REPLACE "|" ";" fields "${format}")
  list(LENGTH fields field_count)
  if(field_count GREATER 3)
    list(GET fields 3 needed_option)
    if(NOT ${needed_option})
      continue()
    endif()
  endif()
  list(GET fields 0 name)
  if(name STREQUAL "HEIC")
    set(PLUMVERA_HEIF_OPENS true)
  endif()
  list(APPEND format_names "${name}")
  list(GET fields 1 media_type)
  list(GET fields 2 extensions)
  string(REPLACE " " ";" extensions "${extensions}")
  list(APPEND PLUMVERA_PICTURE_MEDIA_TYPES "${media_type}")
  list(APPEND PLUMVERA_PICTURE_EXTENSIONS ${extensions})
endforeach()

# For the C++ code: { ".png", ".jpg", ... }
list(TRANSFORM PLUMVERA_PICTURE_EXTENSIONS PREPEND "\"" OUTPUT_VARIABLE quoted)
list(TRANSFORM quoted APPEND "\"")
list(JOIN quoted ", " PLUMVERA_PICTURE_EXTENSIONS_CXX)
# For the C++ code: { "PNG", "JPEG", ... }, joined in each language's own words.
list(TRANSFORM format_names PREPEND "\"" OUTPUT_VARIABLE quoted)
list(TRANSFORM quoted APPEND "\"")
list(JOIN quoted ", " PLUMVERA_PICTURE_FORMAT_NAMES_CXX)
# For messages: "PNG, JPEG, ... or PNM".
list(POP_BACK format_names last_name)
list(JOIN format_names ", " PLUMVERA_PICTURE_FORMAT_NAMES)
set(PLUMVERA_PICTURE_FORMAT_NAMES "${PLUMVERA_PICTURE_FORMAT_NAMES} or ${last_name}")
# For the menu entry: image/png;image/jpeg;...;
list(JOIN PLUMVERA_PICTURE_MEDIA_TYPES ";" PLUMVERA_DESKTOP_MEDIA_TYPES)
set(PLUMVERA_DESKTOP_MEDIA_TYPES "${PLUMVERA_DESKTOP_MEDIA_TYPES};")
# For AppStream: one <mediatype> element a line.
list(TRANSFORM PLUMVERA_PICTURE_MEDIA_TYPES PREPEND "    <mediatype>" OUTPUT_VARIABLE elements)
list(TRANSFORM elements APPEND "</mediatype>")
list(JOIN elements "\n" PLUMVERA_METAINFO_MEDIA_TYPES)
# For the installer: each type through a macro.
list(TRANSFORM PLUMVERA_PICTURE_EXTENSIONS PREPEND "  !insertmacro \${MACRO} " OUTPUT_VARIABLE lines)
list(JOIN lines "\n" PLUMVERA_NSIS_IMAGE_TYPE_LINES)
# For the installer's test: one extension a line.
list(JOIN PLUMVERA_PICTURE_EXTENSIONS "\n" extension_lines)
file(WRITE "${PROJECT_BINARY_DIR}/picture-extensions.txt" "${extension_lines}\n")
