#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev qt6-multimedia-dev qt6-positioning-dev qt6-websockets-dev
    libsqlite3-dev libxml2-dev libicu-dev zlib1g-dev libminizip-dev
    libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev
    xvfb xauth fonts-dejavu-core
    xdotool x11-apps imagemagick libx11-dev
    clang-format
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "error: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q; then
    echo "error: apt-get update failed; cannot install: ${missing[*]}" >&2
    exit 1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "error: could not install one of: ${missing[*]}" >&2
    echo "       install them by hand (apt-get install ${missing[*]}) and run again." >&2
    exit 1
fi
