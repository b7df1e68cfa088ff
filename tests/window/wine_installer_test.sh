#!/usr/bin/env bash
# Tries the Windows installer under Wine as an office user would, in a new Wine prefix: a silent
# install for the current user; its files (the ZIP's, and the uninstaller), Start-menu shortcut
# and registry keys ("Open with" for the photos' types, the uninstall entry); the installed
# plumvera-trace.exe tracing as the Linux build does; the installed program started as "Open
# with" starts it and from its Start-menu shortcut; a second install over the first; then a
# silent uninstall that leaves no file, shortcut or key of its own, and everything else.
# Screenshots go to the output folder.
#   wine_installer_test.sh SETUP.exe PACKAGE.zip LINUX_PLUMVERA_TRACE PHOTO OUTPUT_FOLDER EXTENSIONS
# EXTENSIONS is the build's list of the picture types the programs open, one a line.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
in_own_x_server 1280x800 "$0" "$@"

setup="$(realpath "$1")"
package="$(realpath "$2")"
linux_trace="$(realpath "$3")"
photo="$(realpath "$4")"
out="$5"
extensions="$(realpath "$6")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

fail() { echo "wine installer test: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
out="$(realpath "$out")"
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset WINEPATH
wineboot --init >/dev/null 2>&1
wineserver -w
photos="$(mktemp -d /tmp/plumvera-installer.XXXXXX)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$photos"' EXIT
cp "$photo" "$photos/signatura.jpg"

# A Windows folder of the user's, as a Unix path.
user_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
mapfile -t types <"$extensions"
[[ ${#types[@]} -ge 7 ]] || fail "the list of picture types is short: ${types[*]}"
application_key='HKCU\Software\Classes\Applications\plumvera.exe'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plumvera'

# Another program offered for PNG files before Plumvera came: it must outlive the uninstall.
wine reg add 'HKCU\Software\Classes\.png\OpenWithList\paint.exe' /f >/dev/null 2>&1

wine "$setup" /S
wineserver -w
programs="$(user_folder LOCALAPPDATA)/Programs/Plumvera"
start_menu="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
[ -f "$programs/plumvera.exe" ] || fail "nothing was installed in $programs"

# The same files as the ZIP, and the uninstaller.
unzip -q "$package" -d "$out/zip"
zip_folder="$(dirname "$(find "$out/zip" -name plumvera.exe | head -n 1)")"
(cd "$zip_folder" && find . -type f | sort) >"$out/zip-files.txt"
(cd "$programs" && find . -type f ! -name uninstall.exe | sort) >"$out/installed-files.txt"
diff -u "$out/zip-files.txt" "$out/installed-files.txt" \
  || fail "the installed files are not the ZIP's"
[ -f "$programs/uninstall.exe" ] || fail "no uninstaller"
[ -d "$programs/licenses" ] || fail "no licences installed"
echo "wine installer test: $(wc -l <"$out/installed-files.txt") files installed in $programs"

[ -f "$start_menu/Plumvera.lnk" ] || fail "no Start-menu shortcut"
[ ! -e "$(user_folder USERPROFILE)/Desktop/Plumvera.lnk" ] || fail "a desktop shortcut nobody asked for"
command="$(wine reg query "$application_key\\shell\\open\\command" /ve 2>/dev/null | tr -d '\r' |
  sed -n 's/.*REG_SZ[[:space:]]*//p')"
[[ "$command" == *'plumvera.exe" "%1"' ]] || fail "no \"Open with\" command: '$command'"
for type in "${types[@]}"; do
  key_exists "HKCU\\Software\\Classes\\$type\\OpenWithList\\plumvera.exe" \
    || fail "Plumvera is not offered for $type files"
done
wine reg query "$uninstall_key" /v DisplayName 2>/dev/null | grep -q Plumvera \
  || fail "no entry among the installed programs"
echo "wine installer test: Start-menu shortcut, \"Open with\" for ${types[*]}, uninstall entry"

# The installed plumvera-trace.exe traces as the Linux build does.
(cd "$photos" && wine "$programs/plumvera-trace.exe" signatura.jpg installed.svg >/dev/null)
"$linux_trace" "$photo" "$out/linux.svg" >/dev/null
tr -d '\r' <"$photos/installed.svg" | cmp -s - "$out/linux.svg" \
  || fail "the installed plumvera-trace.exe traces otherwise than the Linux build"

# "Open with": the registered command, the photo's path in place of %1.
executable="$(winepath -u "$(echo "$command" | sed 's/^"\([^"]*\)".*/\1/')")"
wine "$executable" "$(winepath -w "$photos/signatura.jpg")" >"$out/open-with.log" 2>&1 &
program_pid=$!
window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "\"Open with\" started no window"
xdotool windowfocus --sync "$window"
shot 1-opened-with
xdotool key ctrl+Return
xdotool key ctrl+s
dialog="$(window_named "Desa el fitxer SVG")"
[ -n "$dialog" ] || fail "no save dialog after Ctrl+S"
xdotool windowfocus --sync "$dialog"
shot 2-save-proposes-the-photos-name
xdotool key Return
window_gone "Desa el fitxer SVG"
wait_for_file "$photos/signatura.svg" # the name proposed: the photo opened was the one given
xdotool windowfocus --sync "$window"
xdotool key alt+F4
window_gone 'TERVASK — Plumvera'
wait "$program_pid" || fail "the program opened with a photo ended with status $?"

# The Start-menu shortcut starts the program.
wine start /unix "$start_menu/Plumvera.lnk" >/dev/null 2>&1
window="$(window_named 'TERVASK — Plumvera')"
[ -n "$window" ] || fail "the Start-menu shortcut started no window"
shot 3-started-from-the-start-menu
xdotool windowfocus --sync "$window"
xdotool key alt+F4
window_gone 'TERVASK — Plumvera'
echo "wine installer test: opened with a photo, and from the Start menu"

# A second install over the first, as a newer version is installed: one program, one entry.
wine "$setup" /S
wineserver -w
[ -f "$programs/plumvera.exe" ] || fail "installing again lost the program"
(cd "$programs" && find . -type f ! -name uninstall.exe | sort) | diff -q "$out/zip-files.txt" - >/dev/null \
  || fail "installing again left other files than the ZIP's"

# Uninstalled silently: the uninstaller runs on from a copy of itself, so wait for the folder.
wine "$programs/uninstall.exe" /S
for _ in $(seq 1 300); do
  [ -e "$programs" ] || break
  sleep 0.1
done
wineserver -w
[ ! -e "$programs" ] || fail "files are left: $(find "$programs" | head)"
[ ! -e "$start_menu/Plumvera.lnk" ] || fail "the Start-menu shortcut is left"
! key_exists "$application_key" || fail "the \"Open with\" registration is left"
! key_exists "$uninstall_key" || fail "the uninstall entry is left"
for type in "${types[@]}"; do
  ! key_exists "HKCU\\Software\\Classes\\$type\\OpenWithList\\plumvera.exe" \
    || fail "Plumvera is still offered for $type files"
done
key_exists 'HKCU\Software\Classes\.png\OpenWithList\paint.exe' \
  || fail "the uninstaller removed another program's key"
echo "wine installer test: uninstalled without a trace; screenshots in $out"
