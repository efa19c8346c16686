#!/usr/bin/env bash
# make deb as its user meets it (run by make check): what make deb installs
# holds every package debian/control builds with; the package builds with
# debhelper and lintian finds no error in it (tools/deb/build.sh); it
# is unpacked into an empty folder as the root of a system, and there
#   - its size is the README's, and its description names every recording
#     it makes (GIF, MP4, PNG frames);
#   - it holds the executable, the manual page, the bash and zsh completions, the
#     README, HACKING.md and docs/ as the clone has them, every link of
#     theirs leading somewhere, the copyright, and in /usr/share/kalvorin the
#     web page and the MS-DOS programs, the same bytes as tools/dos/build.sh
#     makes;
#   - the installed kalvorin gives the version of debian/changelog, which
#     is CMakeLists.txt's, and its headless run records a GIF;
#   - every shared library it needs belongs to a package its Depends names;
#   - man renders the manual page without a warning, with the programs'
#     installed places in FILES.
#
#   deb_run.sh SOURCE_DIR OUT_DIR
set -uo pipefail
src=$(realpath "$1") out=$(realpath -m "$2")
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb dpkg-parsechangelog man objdump ldd; do
  command -v "$tool" >/dev/null || fail "$tool is missing (make check installs tools/packages/deb.txt)"
done
rm -rf "$out"
mkdir -p "$out"

# make deb installs tools/packages/{build,dos,deb}.txt: they must hold every
# package debian/control builds with, or make deb fails on a fresh system.
lists=$(cat "$src"/tools/packages/{build,dos,deb}.txt | grep -v -E '^\s*(#|$)')
unlisted=()
while read -r package; do
  [[ $package == debhelper-compat ]] && continue
  grep -qx -- "$package" <<<"$lists" || unlisted+=("$package")
done < <(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$src/debian/control" | sed 's/^Build-Depends://' |
         grep -v -E '^[A-Z][A-Za-z-]*:' | tr ',' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$')
[[ ${#unlisted[@]} -eq 0 ]] ||
  fail "debian/control builds with packages that tools/packages/{build,dos,deb}.txt do not list: ${unlisted[*]}"

start=$SECONDS
"$src/tools/deb/build.sh" "$out/deb" || fail "make deb failed"
echo "built and checked in $((SECONDS - start)) s"
deb=$(find "$out/deb" -maxdepth 1 -name 'kalvorin_*.deb' | head -n1)
root=$out/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

# What the README says of it: "make deb builds a Debian package (about N KB".
said=$(tr '\n' ' ' <"$src/README.md" | grep -oE '`make deb` builds a Debian package \(about [0-9]+ KB' | grep -oE '[0-9]+')
[[ -n $said ]] || fail "the README does not say how large make deb's package is"
size=$(stat -c %s "$deb")
# "about N KB": within 10% of N x 1000 bytes.
((size * 100 >= said * 1000 * 90 && size * 100 <= said * 1000 * 110)) ||
  fail "the package is $size bytes; the README says about $said KB"
description=$(dpkg-deb -f "$deb" Description)
for word in GIF MP4 PNG; do
  grep -q "$word" <<<"$description" || fail "the package's description does not name $word: $description"
done
echo "the package is $size bytes (the README: about $said KB); its description names GIF, MP4 and PNG"

for file in usr/bin/kalvorin usr/share/man/man1/kalvorin.1.gz usr/share/bash-completion/completions/kalvorin \
            usr/share/zsh/vendor-completions/_kalvorin \
            usr/share/doc/kalvorin/README.md \
            usr/share/doc/kalvorin/HACKING.md usr/share/doc/kalvorin/docs/window.md \
            usr/share/doc/kalvorin/docs/compatibility.md usr/share/doc/kalvorin/docs/performance.md \
            usr/share/doc/kalvorin/copyright usr/share/doc/kalvorin/changelog.gz \
            usr/share/kalvorin/index.html usr/share/kalvorin/KALVORIN.EXE usr/share/kalvorin/BREAKKEY.COM; do
  [[ -f $root/$file ]] || fail "the package has no /$file"
done
# The documents are as the clone has them (none compressed away from the
# name a link gives), and their links work there.
while IFS= read -r file; do
  cmp -s "$src/$file" "$root/usr/share/doc/kalvorin/$file" || fail "the package's /usr/share/doc/kalvorin/$file is not the clone's"
done < <(cd "$src" && { echo README.md; echo HACKING.md; find docs -name '*.md' -o -name '*.png'; } | sort)
bash "$src/tests/install/doc_links.sh" "$root/usr/share/doc/kalvorin" || fail "the package's documents' links lead nowhere"
"$src/tools/dos/build.sh" "$out/dos" >/dev/null || fail "tools/dos/build.sh failed"
for file in KALVORIN.EXE BREAKKEY.COM; do
  cmp -s "$out/dos/$file" "$root/usr/share/kalvorin/$file" || fail "the package's $file is not the one tools/dos/build.sh makes"
done
grep -q '<html' "$root/usr/share/kalvorin/index.html" || fail "the package's index.html is no web page"
echo "the files are in place"

# The installed program, from elsewhere.
kalvorin=$root/usr/bin/kalvorin
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
cmake_version=$(sed -n 's/^project(kalvorin VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[[ $version == "$cmake_version" ]] || fail "debian/changelog gives $version, CMakeLists.txt $cmake_version"
[[ $("$kalvorin" --version) == "kalvorin $version" ]] || fail "the installed kalvorin --version says '$("$kalvorin" --version)'"
signature=$(cd / && timeout 60 "$kalvorin" --headless --record /dev/stdout --format gif 2>/dev/null | head -c 6)
[[ $signature == GIF89a ]] || fail "the installed kalvorin --headless did not record a GIF"
box=$(cd / && timeout 60 "$kalvorin" --headless --record - 2>/dev/null | head -c 8 | tail -c 4)
[[ $box == ftyp ]] || fail "the installed kalvorin --headless did not record an MP4"
echo "the installed kalvorin $version runs headless"

# Each library the executable needs is in a package that Depends names.
depends=$(dpkg-deb -f "$deb" Depends)
while read -r library; do
  path=$(ldd "$kalvorin" | awk -v l="$library" '$1 == l { print $3 }')
  [[ -n $path ]] || fail "ldd does not find $library"
  package=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null) || fail "no package holds $path"
  package=${package%%:*}
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "$library is in $package, which Depends ($depends) does not name"
done < <(objdump -p "$kalvorin" | awk '$1 == "NEEDED" { print $2 }')
echo "Depends names the package of every library kalvorin needs"

page=$root/usr/share/man/man1/kalvorin.1.gz
warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns: $warnings"
shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>&1) || fail "man -l failed: $shown"
for file in /usr/share/kalvorin/index.html /usr/share/kalvorin/KALVORIN.EXE /usr/share/kalvorin/BREAKKEY.COM \
            /usr/share/doc/kalvorin/README.md; do
  grep -q -- "$file" <<<"$shown" || fail "the manual page does not name $file"
done
grep -qF 'dosbox -c "mount c /usr/share/kalvorin" -c "c:" -c "BREAKKEY" -c "KALVORIN" -c "exit"' <<<"$shown" ||
  fail "the manual page does not give the DOSBox command for /usr/share/kalvorin"
echo "man -l shows the page ($(wc -l <<<"$shown") lines), naming the installed files"
rm -rf "$root" "$out/deb/source"
echo "PASS (package, $((SECONDS - start)) s)"
