#!/usr/bin/env bash
# Builds, from Debian's own source packages at pinned versions, a MinGW-w64 prefix holding what
# the Windows build of Plumvera needs: zlib, libpng, libjpeg-turbo, libwebp, libtiff, libde265
# and libheif (HEIC photos, decoding only), OpenCV
# (core, imgproc, imgcodecs), a minimal Qt (Core, Gui, Widgets, the Windows platform plugin) and
# GoogleTest. The prefix lives in a cache folder outside the checkout, named after the versions
# and flags, so a second run finds it and does nothing.
#   scripts/windows-sdk.sh            prints the prefix's path on its last line
# Environment: PLUMVERA_WINDOWS_CACHE (default ~/.cache/plumvera-windows), PLUMVERA_JOBS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${PLUMVERA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cache="${PLUMVERA_WINDOWS_CACHE:-$HOME/.cache/plumvera-windows}"
toolchain="$here/scripts/windows/mingw-toolchain.cmake"

# The pinned sources. The newest security updates are not always on the source mirrors, so the
# versions are the ones that are.
sources=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  libjpeg-turbo=1:2.1.5-2
  libwebp=1.2.4-0.2+deb12u1
  tiff=4.5.0-6+deb12u4
  libde265=1.0.11-1+deb12u4
  libheif=1.15.1-1+deb12u3
  opencv=4.6.0+dfsg-12
  qt6-base=6.4.2+dfsg-10
  googletest=1.12.1-0.2
)
# A change of versions, of the toolchain or of the recipes (raise RECIPES when a build's flags
# change) makes a new prefix.
RECIPES=3
key="$(printf '%s\n' "${sources[@]}" "recipes $RECIPES" | cat - "$toolchain" | sha256sum | cut -c1-16)"
prefix="$cache/prefix-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work-$key"
mkdir -p "$work/src" "$work/build" "$prefix"
log() { echo "windows-sdk: $*" >&2; }

# Debian's source lines, kept apart from the machine's own apt configuration but taken from it:
# the same archives, suites and components as its Debian binary lines, so the sources come from
# wherever this machine's packages come from. Their order is kept: apt takes a pinned version
# from the first line that lists it.
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=-
  -o "Dir::State::Lists=$work/lists" -o APT::Sandbox::User=root)
debian_source_lines() {
  # shellcheck disable=SC2016 # apt-get fills in the $(...) fields itself
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' 'Identifier: Packages' |
    awk '$4 == "Debian" && !seen[$0]++ { print "deb-src " $1 " " $2 " " $3 }'
}
fetch_sources() {
  mkdir -p "$work/lists/partial"
  local lines
  lines="$(debian_source_lines)"
  if [ -z "$lines" ]; then
    # The archives' release files tell which lines are Debian's; a machine that never updated
    # its package lists has none yet.
    apt-get update -qq
    lines="$(debian_source_lines)"
  fi
  [ -n "$lines" ] || { log "no Debian package source in this machine's apt configuration"; exit 1; }
  echo "$lines" > "$work/sources.list"
  apt-get "${apt_options[@]}" update -qq
  (cd "$work/src" && for source in "${sources[@]}"; do
    [ -n "$(find . -maxdepth 1 -name "${source%%=*}_*.dsc" -print -quit)" ] && continue
    apt-get "${apt_options[@]}" source --download-only "$source" >&2
  done)
}

# Unpacks a source package once; prints its folder.
unpacked() {
  local name="$1" dsc folder
  dsc="$(find "$work/src" -maxdepth 1 -name "${name}_*.dsc" | head -n 1)"
  folder="$work/src/$name"
  if [ ! -d "$folder" ]; then
    dpkg-source --no-check -x "$dsc" "$folder" >&2
  fi
  echo "$folder"
}

cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPLUMVERA_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
}

# Qt's parts the program and its tests do not use, left out of the build: the window is widgets
# with style sheets on the Fusion style, native file dialogs, shortcuts, drops, a line edit's
# context menu and the clipboard; it reads images with OpenCV, not Qt. Accessibility stays, for
# screen readers.
qt_features_off=(
  # modules and whole subsystems
  sql network dbus printsupport xml concurrent vulkan opengl dynamicgl sessionmanager
  systemtrayicon
  tabletevent whatsthis
  # image formats (Qt's own PNG stays for its icons) and fonts through FreeType (DirectWrite
  # draws them on Windows)
  jpeg gif ico imageformat_ppm freetype movie pdf
  textodfwriter textmarkdownreader textmarkdownwriter
  # styles: Fusion and the style sheets draw the window
  style_windowsvista effects
  # widgets the window never shows (Qt 6.4's widgets library needs QMainWindow, QToolBar and
  # QMenuBar whatever its features say)
  calendarwidget colordialog fontdialog fontcombobox datetimeedit spinbox dial lcdnumber mdiarea
  dockwidget statusbar statustip sizegrip tabwidget tabbar toolbox
  wizard undoview undogroup keysequenceedit commandlinkbutton splashscreen columnview
  datawidgetmapper graphicsview textbrowser tablewidget treewidget listwidget progressbar
  progressdialog inputdialog errormessage scroller syntaxhighlighter
  # core parts nothing here needs
  sharedmemory systemsemaphore mimetype timezone islamiccivilcalendar jalalicalendar
)

build_qt() {
  [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] && return
  log "Qt (the longest part)"
  local source feature features=()
  source="$(unpacked qt6-base)"
  for feature in "${qt_features_off[@]}"; do
    features+=("-DFEATURE_$feature=OFF")
  done
  # The Direct2D platform plugin is a second build of the Windows one that nothing here loads;
  # Direct2D itself stays on for DirectWrite's font rendering. zlib and libpng are the prefix's.
  cmake_cross -S "$source" -B "$work/build/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON -DFEATURE_testlib=ON \
    -DFEATURE_system_zlib=ON -DFEATURE_system_png=ON -DZLIB_ROOT="$prefix" \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_icu=OFF \
    -DFEATURE_direct2d1_1=OFF "${features[@]}" >&2
  [ -n "${PLUMVERA_CONFIGURE_ONLY:-}" ] && return
  cmake --build "$work/build/qt" --parallel "$jobs" >&2
  cmake --install "$work/build/qt" >&2
  # Qt's LICENSES folder holds the text of every licence of Qt and of the code it bundles.
  record_licence qt "$source" "$work/build/qt" LICENSES
}

# A component's licence travels with its DLLs: licenses/NAME/ in the prefix holds the upstream
# licence files named (relative to the source folder), Debian's copyright file, and dlls.txt,
# the DLLs the component installed (from CMake's install manifest), which the package checks
# every DLL it ships against.
record_licence() {
  local name="$1" source="$2" build="$3" file
  shift 3
  local folder="$prefix/licenses/$name"
  mkdir -p "$folder"
  for file in "$@"; do
    cp -r "$source/$file" "$folder/"
  done
  # Debian's own file is named apart from upstream's COPYRIGHT: Windows sees one name in both.
  cp "$source/debian/copyright" "$folder/debian-copyright"
  { grep -i '\.dll$' "$build/install_manifest.txt" || true; } | xargs -r -n 1 basename | sort -u \
    >"$folder/dlls.txt"
}

# MinGW's own runtime DLLs (libstdc++, libgcc, winpthreads) come from this machine's Debian
# packages: their copyright files, and the GPL the GCC runtime's exception refers to.
record_runtime_licences() {
  local folder="$prefix/licenses/mingw-w64-runtime" dll package source copyright
  mkdir -p "$folder"
  : >"$folder/dlls.txt"
  for dll in /usr/lib/gcc/x86_64-w64-mingw32/*-posix/*.dll /usr/x86_64-w64-mingw32/lib/*.dll; do
    package="$(dpkg -S "$dll" 2>/dev/null | cut -d: -f1 | head -n 1)"
    [ -n "$package" ] || continue
    # A package whose documentation lives in another of its source's packages has no copyright
    # file of its own.
    source="$(dpkg-query -W -f '${source:Package}' "$package")"
    copyright="$(dpkg-query -W -f '${Package} ${source:Package}\n' |
      awk -v s="$source" '$2 == s { print "/usr/share/doc/" $1 "/copyright" }' |
      while read -r file; do [ -f "$file" ] && echo "$file" && break; done)"
    [ -n "$copyright" ] || { log "no copyright file for $dll ($package)"; exit 1; }
    cp "$copyright" "$folder/copyright-$source"
    basename "$dll" >>"$folder/dlls.txt"
  done
  cp /usr/share/common-licenses/GPL-3 "$folder/GPL-3"
}

# Each library: configure, build and install into the prefix, once.
build_library() {
  local name="$1" marker="$2" licence="$3"
  shift 3
  [ -e "$prefix/$marker" ] && return
  log "$name"
  local source
  source="$(unpacked "$name")"
  if [ "$name" = zlib ] && [ ! -f "$source/win32/zlib1.rc" ]; then
    mkdir -p "$source/win32"
    cp "$here/scripts/windows/zlib1.rc" "$source/win32/zlib1.rc"
  fi
  cmake_cross -S "$source" -B "$work/build/$name" "$@" >&2
  cmake --build "$work/build/$name" --parallel "$jobs" >&2
  cmake --install "$work/build/$name" >&2
  # shellcheck disable=SC2086 # the licence files are a list
  record_licence "$name" "$source" "$work/build/$name" $licence
}

build_libraries() {
  build_library zlib bin/libzlib.dll LICENSE
  build_library libpng1.6 bin/libpng16.dll LICENSE -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix"
  build_library libjpeg-turbo bin/libjpeg-62.dll "LICENSE.md README.ijg" -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF
  build_library libwebp bin/libwebp.dll "COPYING PATENTS" -DBUILD_SHARED_LIBS=ON -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
  build_library tiff bin/libtiff.dll LICENSE.md -DBUILD_SHARED_LIBS=ON -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dlzma=OFF -Dzstd=OFF -Djbig=OFF -Dlerc=OFF \
    -Dwebp=OFF -Dlibdeflate=OFF
  # HEIC photos: libheif with the HEVC decoder libde265 alone (no encoders, no AV1, no plugins
  # loaded at run time), both from the prefix's own pkg-config files, never the machine's.
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" build_library libde265 bin/libde265.dll COPYING \
    -DBUILD_SHARED_LIBS=ON -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" build_library libheif bin/libheif.dll COPYING \
    -DBUILD_SHARED_LIBS=ON -DWITH_LIBDE265=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF \
    -DWITH_AOM_ENCODER=OFF -DWITH_DAV1D=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF \
    -DWITH_JPEG_DECODER=OFF -DWITH_JPEG_ENCODER=OFF -DWITH_OpenJPEG_DECODER=OFF \
    -DWITH_OpenJPEG_ENCODER=OFF -DWITH_EXAMPLES=OFF -DWITH_GDK_PIXBUF=OFF -DWITH_FUZZERS=OFF \
    -DENABLE_PLUGIN_LOADING=OFF -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON
  build_library googletest lib/libgtest.a LICENSE -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON
}

build_opencv() {
  [ -f "$prefix/lib/cmake/opencv4/OpenCVConfig.cmake" ] || [ -f "$prefix/OpenCVConfig.cmake" ] \
    && return
  log "OpenCV core, imgproc, imgcodecs"
  local source
  source="$(unpacked opencv)"
  # Nothing is downloaded: every optional part that would fetch a binary is off.
  cmake_cross -S "$source" -B "$work/build/opencv" -DBUILD_LIST=core,imgproc,imgcodecs \
    -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_DOCS=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
    -DBUILD_OPENJPEG=OFF -DBUILD_JASPER=OFF -DBUILD_OPENEXR=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_ADE=OFF \
    -DWITH_OPENCL=OFF -DWITH_PROTOBUF=OFF -DWITH_FFMPEG=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF \
    -DWITH_IMGCODEC_HDR=ON -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=ON \
    -DWITH_IMGCODEC_PFM=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=OFF -DWITH_QT=OFF -DWITH_WIN32UI=OFF \
    -DWITH_VTK=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF \
    -DWITH_PNG=ON -DWITH_JPEG=ON -DWITH_TIFF=ON -DWITH_WEBP=ON -DOPENCV_GENERATE_PKGCONFIG=OFF \
    -DWITH_QUIRC=OFF -DCV_TRACE=OFF -DENABLE_PRECOMPILED_HEADERS=OFF -DZLIB_ROOT="$prefix" >&2
  cmake --build "$work/build/opencv" --parallel "$jobs" >&2
  cmake --install "$work/build/opencv" >&2
  record_licence opencv "$source" "$work/build/opencv" LICENSE COPYRIGHT
}

case "${1:-all}" in
  sources) fetch_sources ;;
  qt) fetch_sources; build_qt ;;
  libraries) fetch_sources; build_libraries ;;
  opencv) fetch_sources; build_libraries; build_opencv ;;
  all)
    fetch_sources
    build_libraries
    build_opencv
    build_qt
    record_runtime_licences
    touch "$prefix/.complete"
    ;;
  *) echo "usage: scripts/windows-sdk.sh [all|sources|libraries|opencv|qt]" >&2; exit 2 ;;
esac
echo "$prefix"
