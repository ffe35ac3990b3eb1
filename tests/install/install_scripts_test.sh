#!/usr/bin/env bash
# The install scripts' rules, driven through their own functions:
#   nearest-source  which fetchable source version stands in for an installed one whose source is
#                   gone, by the order scripts/picture-libs.sh tries them;
#   not-root        as a user who is not root, a change to the system stops with the line that says
#                   to run as root or with sudo, before anything is changed (run as root, as
#                   `nobody`; skipped, status 77, where users cannot be switched).
# Usage: install_scripts_test.sh SOURCE_DIR nearest-source|not-root
set -euo pipefail
source_dir=$1
failures=0

case $2 in
nearest-source)
  source "$source_dir/scripts/picture-libs.sh"
  # installed | fetchable versions | the order they are tried in
  while IFS='|' read -r installed fetchable expected; do
    # shellcheck disable=SC2086  # the versions are words
    got=$(nearest_first "$installed" $fetchable | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$expected" ]]; then
      echo "installed $installed, fetchable $fetchable: tried $got, expected $expected" >&2
      failures=1
    fi
  done <<'TABLE'
1.6.39-2+deb12u6|1.6.39-2+deb12u5|1.6.39-2+deb12u5
1.6.39-2+deb12u6|1.6.39-2+deb12u5 1.6.39-2+deb12u7|1.6.39-2+deb12u7 1.6.39-2+deb12u5
1.6.39-2+deb12u6|1.6.40-1 1.6.39-2+deb12u4 1.6.38-1|1.6.39-2+deb12u4 1.6.40-1 1.6.38-1
1:1.2.13.dfsg-1+deb12u1|1:1.2.13.dfsg-1 1.2.14-1|1:1.2.13.dfsg-1 1.2.14-1
2.0-3|1.9-1 2.1-1 2.1-2|2.1-1 1.9-1 2.1-2
1.0~rc1-1|1.0-1 0.9-1|1.0-1 0.9-1
1.0-1||
TABLE
  ;;
not-root)
  if [[ $(id -u) -ne 0 ]] || ! command -v runuser >/dev/null ||
    ! runuser -u nobody -- test -r "$source_dir/scripts/system-changes.sh"; then
    echo "not run as root, or nobody cannot read the scripts: skipped"
    exit 77
  fi
  absent=/tmp/fendrake-install-test-$$.sources
  # step | what the line must say | what must not exist afterwards
  while IFS='|' read -r step says absent_after; do
    set +e
    out=$(runuser -u nobody -- bash -c "source '$source_dir/scripts/system-changes.sh'; fendrake_source_list=$absent; $step" 2>&1)
    status=$?
    set -e
    if [[ $status -eq 0 || $out != *"$says"*"needs root: run it as root, or with sudo"* ]]; then
      echo "$step as nobody: status $status, said: $out" >&2
      failures=1
    fi
    if [[ -n $absent_after && -e $absent_after ]]; then
      echo "$step as nobody: $absent_after was made" >&2
      rm -f "$absent_after"
      failures=1
    fi
  done <<TABLE
install_missing fendrake-no-such-package|installing fendrake-no-such-package|
ensure_debian_sources|adding Debian's deb-src entry|$absent
TABLE
  ;;
esac
exit "$failures"
