# Sourced by scripts/run and scripts/test: installs the Debian 12 packages the
# build and the tests need, when any is missing.
LUMO_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation2 qt6-translations-l10n
  libcapi20-3 libcapi20-dev
  nlohmann-json3-dev
  python3 python3-dbfread python3-vobject srecord poppler-utils dbus-daemon locales tzdata
  desktop-file-utils appstream lintian dpkg-dev file
)

lumo_install_deps() {
  local missing=()
  local p
  for p in "${LUMO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# LUMO_JOBS caps the parallel build and test jobs (default: every core).
lumo_jobs() { echo "${LUMO_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Locales the tests format numbers, money and country codes with.
lumo_ensure_locales() {
  local loc
  for loc in es_ES de_DE; do
    if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
      local sudo=""
      [ "$(id -u)" -eq 0 ] || sudo="sudo"
      $sudo localedef -i "$loc" -f UTF-8 "$loc.UTF-8" || echo "warning: could not generate $loc.UTF-8"
    fi
  done
}
