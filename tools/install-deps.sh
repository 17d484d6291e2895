#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and
# CI need, when they are missing. The programs alone need only g++, cmake,
# ninja-build and libncurses-dev.
set -euo pipefail
pkgs=(g++ cmake ninja-build libncurses-dev  # the programs
      libgtest-dev tmux zbar-tools          # the tests (zbarimg reads the bar codes)
      libsqlite3-dev                        # the benchmarks
      clang libclang-rt-14-dev)             # CI's sanitizer and fuzzer build
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
