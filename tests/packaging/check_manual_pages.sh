#!/usr/bin/env bash
# check_manual_pages.sh MAN_DIR LUMO_CLI LUMO_SIM: the manual pages format
# without a warning, and each names every option and command that the
# program's own usage text lists.
set -euo pipefail
man_dir="$1"
failed=0

for page in "$man_dir"/*.1; do
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$(basename "$page"): $warnings"
    failed=1
  fi
done

# Words of a usage text that a manual page must hold: options, and for
# lumo-cli the commands at the start of its command lines.
usage_words() {  # program
  "$1" --help | grep -oE -- '(^|[][ ])--?[a-z][a-z-]*' | grep -oE -- '-.*' | sort -u
  "$1" --help | sed -n '/^commands:/,$p' | grep -o '^  [a-z][a-z-]*' | sort -u
}

check_page() {  # program page
  local word text
  # The page as plain text: groff's \- is a hyphen.
  text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$2")
  for word in $(usage_words "$1"); do
    if ! grep -qw -- "$word" <<<"$text"; then
      echo "$(basename "$2") does not mention $word of $(basename "$1") --help"
      failed=1
    fi
  done
}

check_page "$2" "$man_dir/lumo-cli.1"
check_page "$3" "$man_dir/lumo-sim.1"
[ $failed -eq 0 ] && echo "manual pages: no warnings, every listed option and command described"
exit $failed
