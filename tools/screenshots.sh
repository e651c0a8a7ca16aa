#!/usr/bin/env bash
# Writes PNG pictures of the program's windows into DIR without a desktop:
# the main window with its lamps lit by the simulated telephone system, the
# address list filled, the address dialog, the speed dial clash question, the
# window of incoming calls, the message dialog, the progress window, the
# about box, the help window, the five pages of the settings dialog
# (settings_*.png), the charge overview's tabs after a year of calls and its
# export dialog (charge_*.png) and a sheet of the icons.
# Builds lumo-config first when needed.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUMO_BUILD_ROOT:-$root/build}/release"
program="$out/app/ui/lumo-config"
if [ ! -x "$program" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$out" -j "${LUMO_JOBS:-2}" --target lumo-config
fi
mkdir -p "$1"
QT_QPA_PLATFORM=offscreen "$program" --screenshots "$1" 2> >(grep -v 'This plugin does not support' >&2)
ls "$1"
