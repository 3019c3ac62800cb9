#!/usr/bin/env bash
# The Debian package that scripts/package made, unpacked into a scratch root as dpkg would install
# it: its fields and files, the checkers Debian and the desktops use, and the installed programs run
# from there (tarnwick-cli trims a fixture and draws a picture through the installed helper; the
# window starts). Usage: tests/data/package_test.sh PACKAGE.deb
set -u
package=$(realpath "$1")
root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
fixture="$root_dir/tests/fixtures/speech_cbr128_44k.mp3"
passed=0 failures=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"

version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' "$root_dir/CMakeLists.txt")
arch=$(dpkg --print-architecture)
field() { dpkg-deb --field "$package" "$1"; }

# --- The control fields.
check "file name is tarnwick_${version}_$arch.deb, not $(basename "$package")" \
  test "$(basename "$package")" = "tarnwick_${version}_$arch.deb"
for expected in "Package=tarnwick" "Version=$version" "Architecture=$arch" "Section=sound" "Priority=optional"; do
  name=${expected%%=*}
  check "$name is '$(field "$name")', not '${expected#*=}'" test "$(field "$name")" = "${expected#*=}"
done
check "no Maintainer" test -n "$(field Maintainer)"
check "the Description has no extended text" test "$(field Description | wc -l)" -gt 3
# Depends: what the programs link (found by dpkg-shlibdeps, so with versions) and the player hand-off.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6; do
  check "Depends lacks $library: $depends" grep -qx "$library (>= [^)]*)" <(sed 's/, /\n/g' <<<"$depends")
done
check "Depends lacks xdg-utils: $depends" grep -qx "xdg-utils" <(sed 's/, /\n/g' <<<"$depends")

# --- The files, unpacked as dpkg installs them.
dpkg-deb --extract "$package" "$root" || fail "dpkg-deb --extract"
files=(
  usr/bin/tarnwick usr/bin/tarnwick-cli usr/libexec/tarnwick/tarnwick-cli-picture
  usr/share/applications/tarnwick.desktop
  usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/tarnwick.svg
  usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-cli.1.gz
  usr/share/bash-completion/completions/tarnwick-cli
  usr/share/doc/tarnwick/copyright usr/share/doc/tarnwick/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do files+=("usr/share/icons/hicolor/${size}x$size/apps/tarnwick.png"); done
for file in "${files[@]}"; do check "$file is missing" test -f "$root/$file"; done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${files[@]}"))
check "files nobody asked for: $unexpected" test -z "$unexpected"
for program in usr/bin/tarnwick usr/bin/tarnwick-cli usr/libexec/tarnwick/tarnwick-cli-picture; do
  check "$program is not stripped" grep -q ", stripped" <(file -b "$root/$program")
  missing=$(ldd "$root/$program" | grep "not found")
  check "$program misses libraries: $missing" test -z "$missing"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x$size/apps/tarnwick.png"
  check "the ${size}x$size icon is $(file -b "$icon")" grep -q "PNG image data, $size x $size," <(file -b "$icon")
done
for page in tarnwick tarnwick-cli; do
  check "the manual page $page is no gzip file" gzip -t "$root/usr/share/man/man1/$page.1.gz"
done
check "changelog.gz does not start with version $version" \
  grep -q "^tarnwick ($version) " <(zcat "$root/usr/share/doc/tarnwick/changelog.gz" | head -n 1)

# --- The desktop entry and the AppStream data.
entry="$root/usr/share/applications/tarnwick.desktop"
check "the entry does not start /usr/bin/tarnwick: $(grep ^Exec= "$entry")" \
  grep -Eqx 'Exec="?/usr/bin/tarnwick"? %F' "$entry"
check "the entry does not try /usr/bin/tarnwick" grep -qx "TryExec=/usr/bin/tarnwick" "$entry"
check "the entry does not open MP3 files" grep -qx "MimeType=audio/mpeg;" "$entry"
validation=$(desktop-file-validate "$entry" 2>&1)
check "desktop-file-validate: $validation" test -z "$validation"
metainfo="$root/usr/share/metainfo/io.github.tarnwick.Tarnwick.metainfo.xml"
validation=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1)
status=$?
echo "$validation"
check "appstreamcli validate failed" test "$status" -eq 0
check "the metainfo's launchable is not the entry" \
  grep -q '<launchable type="desktop-id">tarnwick.desktop</launchable>' "$metainfo"
check "the metainfo's newest release is not $version" \
  grep -q "<release version=\"$version\"" <(grep -m 1 "<release " "$metainfo")
# The screenshot is named by its address in the repository, with its size.
image=$(grep -o '<image [^>]*>https://raw.githubusercontent.com/tarnwick/tarnwick/main/[^<]*</image>' "$metainfo")
screenshot=$(sed 's|.*/main/\([^<]*\)<.*|\1|' <<<"$image")
size=$(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)".*|\1 x \2|p' <<<"$image")
check "the screenshot '$screenshot' is not a PNG of ${size:-no size} in the repository" \
  grep -q "PNG image data, ${size:-none}," <(file -b "$root_dir/${screenshot:-none}")

# --- Debian's own checker: no error, and no warning but those that are explained here.
lintian --tag-display-limit 0 "$package" >"$work/lintian" 2>&1
cat "$work/lintian"
check "lintian has errors" test -z "$(grep '^E: ' "$work/lintian")"
check "lintian has warnings" test -z "$(grep '^W: ' "$work/lintian")"

# --- The installed programs, run from the scratch root.
cli="$root/usr/bin/tarnwick-cli"
check "tarnwick-cli --version is '$("$cli" --version)'" test "$("$cli" --version)" = "tarnwick-cli ${version%.*}"
if "$cli" trim "$fixture" -o "$work/trimmed.mp3" --begin m1 --end m1 >"$work/trim.out" 2>&1; then
  pass
  decoded=$(ffmpeg -v error -i "$work/trimmed.mp3" -f null - 2>&1)
  check "ffmpeg reports on the trimmed file: $decoded" test -z "$decoded"
  check "nothing was trimmed" test "$(stat -c %s "$work/trimmed.mp3")" -lt "$(stat -c %s "$fixture")"
else
  fail "tarnwick-cli trim: $(cat "$work/trim.out")"
fi
# The CLI finds its helper in the root's libexec folder, from its own place.
if "$cli" picture "$fixture" -o "$work/picture.png" --width 400 --height 200 >"$work/picture.out" 2>&1; then
  pass
  check "the picture is $(file -b "$work/picture.png")" grep -q "PNG image data, 400 x 200," <(file -b "$work/picture.png")
else
  fail "tarnwick-cli picture: $(cat "$work/picture.out")"
fi
# The window starts and keeps running with a file loaded (timeout ends it: status 124).
mkdir -p "$work/home" "$work/data"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TARNWICK_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen \
  timeout 5 "$root/usr/bin/tarnwick" "$fixture" >"$work/window.out" 2>&1
status=$?
check "the window ended with status $status: $(cat "$work/window.out")" test "$status" -eq 124

echo "package test: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
