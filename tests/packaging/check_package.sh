#!/usr/bin/env bash
# Checks a .deb that dpkg-buildpackage made as dpkg sees it: control fields,
# file list, the unpacked desktop entry, icons and man pages, the programs'
# hardening, and that the unpacked command-line program runs. The unpacked
# window program, with DIALOG_PROBE loaded into it, opens its file dialogs
# under a Chinese locale: every text must be Chinese and every dialog read
# only. Last, lintian on the package and the .changes beside it.
# Usage: check_package.sh DEB VERSION DIALOG_PROBE
set -euo pipefail
deb=$(realpath "$1") version=$2 probe=$(realpath "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }

# Control fields: computed library dependencies plus the two added by hand.
info=$(dpkg-deb -I "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "Size: $(stat -c %s "$deb") bytes"
for field in "Package: vaskord" "Version: $version" "Section: utils" "Maintainer: "; do
  grep -q "^ $field" <<<"$info" || fail "control lacks '$field'"
done
for package in libqt6core6 libqt6gui6 libqt6widgets6 libmdb3 libc6 fonts-arphic-uming qt6-qpa-plugins; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

# File list.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vaskord ./usr/bin/vaskord-cli \
  ./usr/share/applications/vaskord.desktop \
  ./usr/share/icons/hicolor/scalable/apps/vaskord.svg \
  ./usr/share/icons/hicolor/48x48/apps/vaskord.png \
  ./usr/share/man/man1/vaskord.1.gz ./usr/share/man/man1/vaskord-cli.1.gz \
  ./usr/share/doc/vaskord/copyright ./usr/share/doc/vaskord/changelog.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "package lacks $path"
done
if grep -v -e '^\./usr/\(bin\|share\)/' -e '^\./usr/$' -e '^\./$' <<<"$contents" | grep .; then
  fail "package holds files outside /usr/bin and /usr/share"
fi

# The unpacked tree.
root="$scratch/root"
dpkg -x "$deb" "$root"
desktop="$root/usr/share/applications/vaskord.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=vaskord' "$desktop" || fail "the entry must start vaskord without arguments"
grep -qx 'Icon=vaskord' "$desktop" || fail "the entry must name the themed icon"
# The words an operator types into the menu's search to find a karaoke tool.
for word in KTV 卡拉OK 点歌; do
  grep -q "^Keywords=\(.*;\)\?$word;" "$desktop" || fail "the entry's keywords lack $word"
done
file -b "$root/usr/share/icons/hicolor/48x48/apps/vaskord.png" | grep -q 'PNG image data, 48 x 48' ||
  fail "the 48x48 icon is not a 48x48 PNG"
for page in vaskord vaskord-cli; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1" ||
    fail "man page $page.1 is not a section 1 page"
done
for program in vaskord vaskord-cli; do
  if file -b "$root/usr/bin/$program" | grep -q 'not stripped'; then
    fail "$program is not stripped"
  fi
done
# Both programs run as root and read files from anywhere: hardened as
# Debian builds its own.
bash "$(dirname "$0")/check_hardening.sh" "$root/usr/bin/vaskord" "$root/usr/bin/vaskord-cli" ||
  fail "a program lacks hardening (above)"
# Debian's own check besides (devscripts), stack clash protection too, and
# control flow integrity where the C library lets a program have it.
cfi=()
bash "$(dirname "$0")/check_hardening.sh" --cfi-possible || cfi=(--nocfprotection)
if ! command -v hardening-check >/dev/null; then
  fail "hardening-check (Debian package devscripts) is not installed"
elif ! hardening-check "${cfi[@]}" "$root/usr/bin/vaskord" "$root/usr/bin/vaskord-cli"; then
  fail "hardening-check refused a program"
fi
"$root/usr/bin/vaskord-cli" --version | grep -qx "vaskord-cli $version" ||
  fail "the unpacked vaskord-cli does not run"
# Asked from a shell, even one without a display, the window program answers.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/vaskord" --version |
  grep -qx "vaskord $version" || fail "the unpacked vaskord does not answer --version"

# The file dialogs as an operator meets them after installing the package.
# The library dialog opens in the working folder, the folder browser (with no
# library chosen) in the home folder: a folder in each, to show its type.
mkdir -p "$scratch/home/歌曲库" "$scratch/work/歌曲库"
: >"$scratch/work/songs.mdb"
dialogs=$(cd "$scratch/work" && env -u LANGUAGE LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 \
  HOME="$scratch/home" QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
  timeout 120 "$root/usr/bin/vaskord" 2>"$scratch/dialogs.log") || true
if grep -qx done <<<"$dialogs"; then
  # The toolkit's Chinese texts come from a package of their own, which the
  # program loads by name: nothing links it, so the package must name it.
  texts=$(sed -n 's/^translations //p' <<<"$dialogs" | head -1)/qtbase_zh_CN.qm
  owner=$(dpkg -S "$texts" 2>/dev/null | cut -d: -f1 || true)
  if [ -z "$owner" ]; then
    fail "no installed package holds $texts"
  elif ! grep -Eq "(^|, )$owner( |,|$)" <<<"$depends"; then
    fail "Depends lacks $owner, which holds the dialogs' Chinese texts"
  fi
  # Words of two or more Latin letters, but in the name of the file type.
  english=$(sed -En 's/^(text|button|action|type) //p' <<<"$dialogs" |
    grep -E '[A-Za-z]{2,}' | grep -vxF 'access数据库 (*.mdb)' || true)
  [ -z "$english" ] || fail "the dialogs show English texts: $(tr '\n' '|' <<<"$english")"
  listed=$(awk '/^dialog /{name=substr($0, 8)} /^type /{print name}' <<<"$dialogs" | sort -u | wc -l)
  [ "$listed" -eq 2 ] || fail "a file dialog listed no folder"
  [ "$(grep -c '^readonly 1$' <<<"$dialogs")" -eq 2 ] || fail "a file dialog is not read only"
  # The menu offers a new folder as the button does; the toolkit sets it so
  # only when the menu opens.
  offers=$(grep -E '^(button 新建文件夹|action (重命名|删除)[^ ]*) 1$' <<<"$dialogs" || true)
  [ -z "$offers" ] || fail "a file dialog offers to change a folder: $(tr '\n' '|' <<<"$offers")"
else
  fail "the unpacked vaskord did not show its file dialogs: $(tr '\n' '|' <"$scratch/dialogs.log")"
fi

# The .changes names the package and its build information: lintian checks
# all of them. Pedantic tags are listed, not refused.
changes=$(echo "${deb%_*.deb}"_*.changes)
[ -f "$changes" ] || changes=$deb
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed"
elif ! lintian --pedantic --fail-on error,warning "$changes" >"$scratch/lintian.log" 2>&1; then
  grep -v 'root privileges' "$scratch/lintian.log" >&2
  fail "lintian reports errors or warnings"
else
  grep -v 'root privileges' "$scratch/lintian.log" || true
fi

[ "$failures" -eq 0 ]
