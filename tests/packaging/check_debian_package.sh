#!/usr/bin/env bash
# check_debian_package.sh BUILD_DIR: the Debian package that CPack builds from
# the install rules: lintian finds no error, the computed dependencies are
# there, and the programs start from the package unpacked into a scratch root.
set -euo pipefail
build="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/installed_tree.sh"

cpack -G DEB -B "$scratch/cpack" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb="${debs[0]}"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# Warnings are shown; errors fail.
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
grep -v 'root privileges' "$scratch/lintian.log" || true
[ $lintian_status -eq 0 ] || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package"
done

dpkg -x "$deb" "$scratch/root"
check_tree_files "$scratch/root"
start_installed_programs "$scratch/root"
echo "Debian package: lintian without errors, dependencies computed, programs start"
