# Sourced by the packaging tests: checks a tree installed with the prefix
# ROOT/usr and starts its programs without a display, in a scratch home so
# that they touch no real settings, ports or running instance.
# Needs: LUMO_APP_ID, LUMO_PRIVATE_LIBDIR, LUMO_SIM_CAPI_NAME, LUMO_PNG_SIZES.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

check_tree_files() {  # ROOT
  local usr="$1/usr" id="$LUMO_APP_ID" file size
  for file in bin/lumo-config bin/lumo-cli bin/lumo-sim; do
    [ -x "$usr/$file" ] || fail "$file is missing or not executable"
    # Only the system's libraries: nothing points back into the build tree.
    if readelf -d "$usr/$file" | grep -q 'R\(UN\)\?PATH'; then fail "$file has a run path"; fi
  done
  for file in "$LUMO_PRIVATE_LIBDIR/$LUMO_SIM_CAPI_NAME" \
      "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
      "share/icons/hicolor/scalable/apps/$id.svg" \
      share/man/man1/lumo-config.1.gz share/man/man1/lumo-cli.1.gz share/man/man1/lumo-sim.1.gz \
      share/doc/lumo-config/copyright share/doc/lumo-config/changelog.gz; do
    [ -s "$usr/$file" ] || fail "$file is missing"
  done
  for size in $LUMO_PNG_SIZES; do
    file="share/icons/hicolor/${size}x${size}/apps/$id.png"
    file -b "$usr/$file" | grep -q "^PNG image data, $size x $size," || fail "$file is not a $size x $size PNG"
  done
  # The metainfo with the desktop entry and the icon it names, as software centres read them.
  appstreamcli validate-tree --no-net --strict "$1" >"$scratch/validate-tree.log" 2>&1 ||
    { cat "$scratch/validate-tree.log"; fail "appstreamcli validate-tree"; }
}

start_installed_programs() {  # ROOT
  local usr="$1/usr" picture pid line=""
  export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen
  unset XDG_CONFIG_HOME XDG_DATA_HOME LUMO_REGISTRY LUMO_COM_DIR LUMO_DRIVE_C LUMO_CAPI_LIBRARY
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$scratch/dev" "$scratch/com"
  chmod 700 "$XDG_RUNTIME_DIR"

  # The desktop program's pictures need its icons, help pages and texts.
  timeout 120 "$usr/bin/lumo-config" --screenshots "$scratch/pictures" >"$scratch/pictures.log" 2>&1 ||
    { cat "$scratch/pictures.log"; fail "lumo-config --screenshots"; }
  for picture in main_window message_question message_error message_detail progress about help icons; do
    [ -s "$scratch/pictures/$picture.png" ] || fail "lumo-config wrote no $picture.png"
  done

  # The ordinary start: the demo until its window is usable, then SIGTERM.
  coproc demo { exec "$usr/bin/lumo-config" --demo --bench 2>"$scratch/demo.log"; }
  pid=$demo_PID
  read -r -t 60 line <&"${demo[0]}" || true
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  [[ "$line" == READY* ]] || { cat "$scratch/demo.log"; fail "lumo-config --demo did not get ready"; }

  # The simulated CAPI controller as installed, with its simulated telephone
  # system behind it; no serial port is searched (empty device folders).
  LUMO_DEV_DIR="$scratch/dev" LUMO_COM_DIR="$scratch/com" timeout 60 "$usr/bin/lumo-cli" \
    --capi="$usr/$LUMO_PRIVATE_LIBDIR/$LUMO_SIM_CAPI_NAME" identify >"$scratch/identify.log" 2>&1 ||
    { cat "$scratch/identify.log"; fail "lumo-cli --capi identify"; }
  grep -q '^port: CAPI' "$scratch/identify.log" || { cat "$scratch/identify.log"; fail "not found through the CAPI"; }

  line=$(echo quit | timeout 30 "$usr/bin/lumo-sim" --com-dir "$scratch/com" | head -n 1)
  [[ "$line" == /dev/* ]] || fail "lumo-sim printed no port: $line"
}
