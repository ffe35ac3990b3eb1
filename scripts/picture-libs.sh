# Sourced by install-web-picture-libs.sh and install-fuzz-picture-libs.sh: zlib, libpng,
# libjpeg-turbo and giflib built from Debian's source packages of the very versions whose -dev
# packages the native build links (fetched with `apt-get source`), as static libraries under
# $cache/prefix. The caller sets `cache` and defines zlib_steps, libpng_steps, libjpeg_steps and
# giflib_steps, run in the unpacked source with `prefix` set; then calls build_picture_libs.
#
# Only sources are fetched: no binary package is ever installed, upgraded or downgraded for these
# builds. When the installed version's source is not to be had, the nearest source that is gets
# built, and the line saying so names both versions.

source "$(dirname "${BASH_SOURCE[0]}")/system-changes.sh"

jobs=${FENDRAKE_JOBS:-$(nproc)}

installed_version() { dpkg-query -W -f='${Version}' "$1"; }

# The version without its Debian revision: versions of one upstream release differ only in
# Debian's patches.
upstream_of() {
  local v=$1
  if [[ $v == *-* ]]; then v=${v%-*}; fi
  echo "$v"
}

# Prints the versions after the first argument, nearest to it first: those of the same upstream
# release before the others, then the fewest versions away, and of two equally far the newer,
# since a later Debian revision only adds fixes.
nearest_first() {
  local installed=$1 v i here=0
  shift
  local sorted=()
  while read -r v; do
    i=${#sorted[@]}
    while ((i > 0)) && dpkg --compare-versions "${sorted[i - 1]}" gt "$v"; do
      sorted[i]=${sorted[i - 1]}
      i=$((i - 1))
    done
    sorted[i]=$v
  done < <(printf '%s\n' "$installed" "$@" | sort -u)
  for i in "${!sorted[@]}"; do
    if [[ ${sorted[i]} == "$installed" ]]; then here=$i; fi
  done
  for i in "${!sorted[@]}"; do
    v=${sorted[i]}
    if [[ $v == "$installed" ]]; then continue; fi
    local other=1 distance=$((i > here ? i - here : here - i)) older=$((i < here ? 1 : 0))
    if [[ $(upstream_of "$v") == "$(upstream_of "$installed")" ]]; then other=0; fi
    printf '%d %04d %d %s\n' "$other" "$distance" "$older" "$v"
  done | sort -k1,1n -k2,2n -k3,3n | cut -d' ' -f4
}

# Unpacks into $cache/src/NAME the source of the installed -dev package $1, or the nearest whose
# source can be fetched; prints the folder, then the source version fetched, on two lines.
fetch_source() {
  local dev=$1 name installed version fetched="" work folder
  name=$(dpkg-query -W -f='${source:Package}' "$dev")
  installed=$(dpkg-query -W -f='${source:Version}' "$dev")
  work=$(mktemp -d)
  if (cd "$work" && apt-get source -qq "$name=$installed" >/dev/null 2>&1); then
    fetched=$installed
  else
    for version in $(nearest_first "$installed" $(apt-cache showsrc "$name" | sed -n 's/^Version: //p')); do
      if (cd "$work" && apt-get source -qq "$name=$version" >/dev/null 2>&1); then
        fetched=$version
        break
      fi
    done
    if [[ -z $fetched ]]; then
      echo "could not fetch any source of $dev ($name) with apt-get source" >&2
      rm -rf "$work"
      exit 1
    fi
    echo "$name: the installed $installed's source cannot be fetched; building $fetched, the nearest that can (no package is changed)" >&2
  fi
  folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
  if [[ -z $folder ]]; then
    echo "apt-get source $name=$fetched unpacked nothing" >&2
    exit 1
  fi
  rm -rf "$cache/src/$name"
  mkdir -p "$cache/src"
  mv "$folder" "$cache/src/$name"
  rm -rf "$work"
  printf '%s\n%s\n' "$cache/src/$name" "$fetched"
}

# Builds library $1 from the source of -dev package $2 with the commands of function $3, unless the
# stamp says it was built while the installed -dev package was at its present version. The stamp
# is one line: the -dev package, its version then, the source package and the version built.
build_library() {
  local library=$1 dev=$2 steps=$3 stamp=$cache/$1.version stamp_dev stamp_version
  if [[ -f $stamp ]] && read -r stamp_dev stamp_version _ <"$stamp" &&
    [[ $stamp_dev == "$dev" && $stamp_version == "$(installed_version "$dev")" ]]; then
    return
  fi
  ensure_debian_sources
  echo "Building $library ($what) from Debian's source of $dev"
  local fetched src version
  fetched=$(fetch_source "$dev")
  src=$(sed -n 1p <<<"$fetched")
  version=$(sed -n 2p <<<"$fetched")
  (cd "$src" && "$steps" >"$cache/$library.log" 2>&1) || {
    echo "building $library ($what) failed; see $cache/$library.log" >&2
    exit 1
  }
  echo "$dev $(installed_version "$dev") $(dpkg-query -W -f='${source:Package}' "$dev") $version" >"$stamp"
  rm -rf "$src"
}

# The four libraries, in the order they link against each other, and `$cache/versions`: one stamp
# line each, which the tests quote when the builds decode differently from the native one.
build_picture_libs() {
  prefix=$cache/prefix
  if [[ ! -d $prefix/lib ]]; then mkdir -p "$prefix/include" "$prefix/lib"; fi
  build_library zlib zlib1g-dev zlib_steps
  build_library libpng libpng-dev libpng_steps
  build_library libjpeg-turbo libjpeg62-turbo-dev libjpeg_steps
  build_library giflib libgif-dev giflib_steps
  local versions
  versions=$(cat "$cache"/zlib.version "$cache"/libpng.version "$cache"/libjpeg-turbo.version "$cache"/giflib.version)
  if [[ $versions != "$(cat "$cache/versions" 2>/dev/null)" ]]; then echo "$versions" >"$cache/versions"; fi
}
