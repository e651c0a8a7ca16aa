#!/usr/bin/env bash
# check_install_tree.sh BUILD_DIR: `cmake --install` into a scratch prefix, the
# tree it gives, and its programs started from there.
set -euo pipefail
build="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/installed_tree.sh"

cmake --install "$build" --prefix "$scratch/root/usr" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
check_tree_files "$scratch/root"
start_installed_programs "$scratch/root"
echo "installed tree: files, metainfo and programs as expected"
