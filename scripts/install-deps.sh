#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12, then the front-end's
# pinned npm packages. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build
  build-essential cmake pkg-config git
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  nlohmann-json3-dev libbrotli-dev libeigen3-dev libboost-math-dev libtbb-dev libicu-dev
  libzip-dev libgtest-dev googletest
  # fuzzing the table readers (libFuzzer with the sanitizers)
  clang-14 libclang-rt-14-dev
  # desktop tests: virtual display, window manager, window tools, screenshots
  xvfb xauth openbox wmctrl xdotool x11-utils x11-apps imagemagick dbus-x11
  # revealing a file: the file-manager service call, or the folder in the default program
  dbus-bin xdg-utils
  # browser tests and Chinese glyphs
  chromium fonts-wqy-microhei
  # build-time font subsetting for PDF reports
  python3 python3-fonttools
  # PDF checks in the report tests
  poppler-utils
  # the system's messages in Chinese (the test makes its own zh_CN.UTF-8 locale from these)
  locales libc-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node.js 20.19 or newer comes with the machine (Debian 12's own is too old for Vite 8).
if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "install-deps: Node.js 20.19 or newer is required (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# The front-end's packages, exactly as locked; skipped when the lock file has not changed.
lock_hash=$(sha256sum ui/package-lock.json | cut -d' ' -f1)
if [ ! -f ui/node_modules/.orlune-lock-hash ] || [ "$(cat ui/node_modules/.orlune-lock-hash)" != "$lock_hash" ]; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  echo "$lock_hash" > ui/node_modules/.orlune-lock-hash
fi
