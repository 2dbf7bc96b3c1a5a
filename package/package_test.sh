#!/bin/sh
# package_test.sh BUILD_DIR SOURCE_DIR VERSION SCRATCH
#
# Builds the Debian package of BUILD_DIR with cpack, checks its Depends
# field, its contents and lintian's verdict, unpacks it with dpkg -x into
# SCRATCH/root and runs the settings check and the five programs from there
# on a copy of the packaged sample host. SCRATCH/root stays for the tests of
# the nightly run.
set -eu
build=$1 source=$2 version=$3 scratch=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$scratch/out/quorin-host-tools_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$scratch/out")"

# Depends: the libraries dpkg-shlibdeps found and the programs the
# stand-ins start (PKZIP.EXE runs zip, LIST.COM runs less).
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in zip less libc6 libstdc++6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package" ||
    fail "Depends lacks $package"
done

# Contents: every file at its place, root's, with Debian's modes, nothing
# outside /usr.
dpkg-deb -c "$deb" >"$scratch/contents"
listed() { awk '{ print $1, $2, $6 }' "$scratch/contents"; }
expect=$scratch/expected
: >"$expect"
for p in keldrova mossgard pirkeld tolvena solbrane quorin-check; do
  echo "-rwxr-xr-x root/root ./usr/bin/$p" >>"$expect"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/$p.1.gz" >>"$expect"
done
echo "-rw-r--r-- root/root ./usr/share/man/man8/quorin-nightly.8.gz" >>"$expect"
for p in GOLMIRA2.COM PKZIP.EXE LHA.EXE LIST.COM; do
  echo "-rwxr-xr-x root/root ./usr/libexec/quorin/$p" >>"$expect"
done
for f in README.md copyright changelog.gz; do
  echo "-rw-r--r-- root/root ./usr/share/doc/quorin-host-tools/$f" >>"$expect"
done
echo "-rwxr-xr-x root/root ./usr/share/quorin-host-tools/nightly/quorin-nightly" >>"$expect"
for f in service timer cron; do
  echo "-rw-r--r-- root/root ./usr/share/quorin-host-tools/nightly/quorin-nightly.$f" >>"$expect"
done
(cd "$source/examples" && find host -type f | sort) | while read -r f; do
  echo "-rw-r--r-- root/root ./usr/share/quorin-host-tools/$f"
done >>"$expect"
listed | grep -v '^d' | sort >"$scratch/files"
sort "$expect" | diff -u - "$scratch/files" || fail "package files differ from the list above"
listed | grep '^d' | grep -v '^drwxr-xr-x root/root ./usr/' && fail "a directory with other modes or outside /usr"

# lintian: no error, and every warning is one README explains.
lintian "$deb" >"$scratch/lintian" 2>&1 || { cat "$scratch/lintian" >&2; fail "lintian found errors"; }
grep -v 'running with root privileges' "$scratch/lintian" || true
grep '^E:' "$scratch/lintian" && fail "lintian errors"
for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' "$scratch/lintian" | sort -u); do
  grep -q "$tag" "$source/README.md" || fail "lintian warning $tag is not explained in README.md"
done

# The changelog's newest entry is this version.
changelog=$(dpkg-parsechangelog -l "$source/package/changelog" -S Version)
[ "$changelog" = "$version" ] || fail "package/changelog is at $changelog, the package at $version"

root=$scratch/root
dpkg -x "$deb" "$root"
for page in man1/keldrova.1 man1/mossgard.1 man1/pirkeld.1 man1/tolvena.1 man1/solbrane.1 \
  man1/quorin-check.1 man8/quorin-nightly.8; do
  zcat "$root/usr/share/man/$page.gz" | cmp -s - "$source/man/${page#*/}" ||
    fail "$page.gz is not man/${page#*/}"
done

# The five programs from the unpacked package, as the demo runs them, on a
# copy of the packaged sample host with the packaged stand-ins on PATH.
host=$scratch/host
cp -R "$root/usr/share/quorin-host-tools/host" "$host"
cp -R "$host" "$scratch/before"
PATH=$root/usr/libexec/quorin:$PATH
export PATH
cd "$host"
run() {
  keys=$1
  shift
  printf '%s' "$keys" >"$scratch/keys"
  code=0
  "$root/usr/bin/$@" <"$scratch/keys" >"$scratch/$1.out" 2>&1 || code=$?
  [ $code -eq 0 ] || { cat "$scratch/$1.out" >&2; fail "$* ended with exit code $code"; }
}
same() { cmp -s "$scratch/before/$1" "$2" || fail "$2 is not the old $1"; }
differs() { ! cmp -s "$scratch/before/$1" "$1" || fail "$1 unchanged"; }
present() { [ -s "$1" ] || fail "$1 missing or empty"; }

# The settings check first, on the host as it came: nothing wrong.
run "" quorin-check
grep -qx 'Nothing wrong found.' "$scratch/quorin-check.out" || fail "quorin-check found a problem"
run "" keldrova
present STATGRAF.DAT
present KV_UNK.LST
run "" mossgard 14
differs CALLERS
differs CALLERS.1
same CALLERS BACKUP/CALLERS.BAK
same CALLERS.1 BACKUP/CALLERS.B1
# y: PIRKELD shows its error log with the packaged LIST.COM.
run y pirkeld
present DIR.ERR
grep -qF "$(head -n 1 DIR.ERR | tr -d '\r')" "$scratch/pirkeld.out" || fail "LIST.COM did not show DIR.ERR"
run "" tolvena
[ ! -e UPLOAD.DIR ] || fail "UPLOAD.DIR still there"
same UPLOAD.DIR UPLOAD.BAK
differs DIR
unzip -l DIR.ZIP | grep -q ' DIR$' || fail "DIR.ZIP does not hold DIR"
run "" solbrane '1/LOGS\TRANSFER.LOG/TEXT\/Quorin█Demo█BBS/11/1/2'
present TEXT/SOLBRANE.TXT
present TEXT/TOPTEN.IND
present INDEX/TOPTEN.IND
# README's run by hand on a real host, as it stands from its PATH line on
# (the PATH moved into the unpacked root), on a fresh copy of the sample
# host: with a PATH the package does not have, TOLVENA stops.
byhand=$scratch/by-hand
cp -R "$root/usr/share/quorin-host-tools/host" "$byhand"
sed -n '/^## A real host/,/^## /p' "$source/README.md" | sed -n '/^ *export PATH=/,/^ *$/p' |
  sed 's/^ *//' >"$scratch/by-hand.sh"
[ "$(grep -c '^export PATH=' "$scratch/by-hand.sh")" -eq 1 ] ||
  fail "README's section on a real host has not one export PATH= line"
sed -i "s#/usr/#$root/usr/#g" "$scratch/by-hand.sh"
(cd "$byhand" && PATH=$root/usr/bin:/usr/bin:/bin sh -e "$scratch/by-hand.sh" </dev/null >"$scratch/by-hand.out" 2>&1) ||
  { cat "$scratch/by-hand.sh" "$scratch/by-hand.out" >&2; fail "README's commands for a real host failed"; }
[ -s "$byhand/DIR.ZIP" ] && [ -s "$byhand/TEXT/SOLBRANE.TXT" ] || fail "README's commands did not merge and list"
echo "package $deb: contents, Depends, lintian, the settings check, the five programs and README's commands checked"
