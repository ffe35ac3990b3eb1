# Sourced by the install scripts: the few changes they may make to the system, each said aloud.
# They install packages that are missing and add Debian's deb-src entry; they never upgrade,
# downgrade or replace a package the system already has.

# Stops, as a user who is not root, before a change to the system: no sudo is run on anyone's
# behalf.
require_root() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "$(basename "$0"): $1 needs root: run it as root, or with sudo (sudo $0)" >&2
    exit 1
  fi
}

fendrake_source_list=/etc/apt/sources.list.d/fendrake-debian-src.sources

# deb-src for Debian's archive, its updates and its security fixes, so that `apt-get source` finds
# the source of a -dev package installed from any of them. The one change these scripts make to the
# system's configuration.
ensure_debian_sources() {
  if grep -qs 'debian-security' "$fendrake_source_list"; then return; fi
  require_root "adding Debian's deb-src entry for apt-get source"
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "Adding Debian's deb-src entry ($fendrake_source_list), for apt-get source"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" "$codename" >"$fendrake_source_list"
  apt-get update -qq
}

# Installs those of the named packages that are not installed at all; an installed package is
# left at its version.
install_missing() {
  local p missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
  done
  if ((${#missing[@]} == 0)); then return; fi
  require_root "installing ${missing[*]}"
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
