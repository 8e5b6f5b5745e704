# shellcheck shell=bash
# Installs Debian packages with apt-get, through sudo unless run as root, and
# the locales the tests use. Sourced, not run, by the scripts that need them.
# Each stage's packages are listed in one file, scripts/packages/STAGE.sh;
# install_stages installs those of several stages in one go.

# Runs a command as root: directly when root already, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Installs those of the packages named that are not installed yet. With
# TERVALO_INSTALLED set (by scripts/test.sh once its set-up is done), a
# package still missing fails instead: a later install would change what the
# set-up left, so every package belongs in a stage's list.
install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [ -n "${TERVALO_INSTALLED:-}" ]; then
    echo "FAIL: ${missing[*]} not installed by the set-up: add them to a list in scripts/packages/" >&2
    return 1
  fi
  # Another apt on the machine (an unattended upgrade, a second checkout's
  # set-up) is waited for, not failed on.
  as_root apt-get -o DPkg::Lock::Timeout=900 update
  # Through env: sudo drops the caller's environment.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
    install -y --no-install-recommends "${missing[@]}"
}

# Installs what the stages named need, from their files scripts/packages/STAGE.sh.
# A stage's file sets packages=(...) and may set locales=(...) (for
# enable_locales) and define prepare, which runs before any package is
# installed (an architecture added, an emulator registered). Every stage's
# prepare runs first, then one apt-get install of all their packages, then the
# locales: so no install of a later stage upgrades what an earlier one set up.
# The locales are left in stage_locales, for require_locales later.
install_stages() {
  local stage all=() wanted_locales=()
  local -a packages locales
  for stage in "$@"; do
    packages=()
    locales=()
    unset -f prepare
    # shellcheck source=/dev/null # one of scripts/packages/*.sh
    source "$(dirname "${BASH_SOURCE[0]}")/packages/$stage.sh"
    if declare -F prepare >/dev/null; then
      prepare
      unset -f prepare
    fi
    all+=("${packages[@]}")
    wanted_locales+=("${locales[@]}")
  done
  install_packages "${all[@]}"
  # shellcheck disable=SC2034 # the caller's, for require_locales
  stage_locales=("${wanted_locales[@]}")
  ((${#wanted_locales[@]} == 0)) || enable_locales "${wanted_locales[@]}"
}

# Whether the C library can set the locale (ru_RU.UTF-8), as the tests'
# programs do: locale says nothing on standard error then.
locale_installed() {
  [ -z "$(LC_ALL=$1 locale 2>&1 >/dev/null)" ]
}

# Enables the locales named (ru_RU.UTF-8) in /etc/locale.gen and generates
# them. The locales package builds its archive from that file again at every
# upgrade or reinstall, so a locale made by localedef alone would be lost then.
enable_locales() {
  local name line changed=0 absent=0
  for name in "$@"; do
    line="$name ${name#*.}"
    if ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
      if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
        as_root sed -i "s/^# *$line\$/$line/" /etc/locale.gen
      else
        echo "$line" | as_root tee -a /etc/locale.gen >/dev/null
      fi
      changed=1
    fi
    locale_installed "$name" || absent=1
  done
  ((changed == 0 && absent == 0)) || as_root locale-gen
  require_locales "$@"
}

# Fails, naming each, when a locale named is not installed.
require_locales() {
  local name ok=0
  for name in "$@"; do
    if ! locale_installed "$name"; then
      echo "FAIL: the locale $name is not installed (the C library cannot set it): the tests that use it" \
        "skip without it. scripts/test.sh enables it in /etc/locale.gen, then runs locale-gen." >&2
      ok=1
    fi
  done
  return $ok
}
