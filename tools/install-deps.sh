#!/usr/bin/env bash
# Installs the Debian packages that are missing, by the distribution's own
# (unversioned) names:
#   tools/install-deps.sh           what building the programs and their
#                                   Debian package needs
#   tools/install-deps.sh --tests   and the tests and the benchmarks
#   tools/install-deps.sh --ci      and CI's clang build (sanitizers and
#                                   fuzzing) and the package check
set -euo pipefail
build=(g++ cmake ninja-build libncurses-dev
       dpkg-dev file)                 # cpack's list of the libraries the package needs
tests=(libgtest-dev tmux zbar-tools   # zbarimg reads the printed bar codes
       libsqlite3-dev)                # the benchmarks compare with SQLite
ci=(clang libclang-rt-dev             # libclang-rt-dev: the sanitizer and fuzzer runtimes
    lintian)                          # the package check
pkgs=("${build[@]}")
case "${1:-}" in
  "") ;;
  --tests) pkgs+=("${tests[@]}") ;;
  --ci) pkgs+=("${tests[@]}" "${ci[@]}") ;;
  *) echo "usage: $0 [--tests | --ci]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *" ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "$0: run as root, or install sudo, to install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
