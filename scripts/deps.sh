#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when something is missing.
# Usage: scripts/deps.sh [extra packages...]
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache g++ clang lld pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev qt6-declarative-dev qt6-websockets-dev qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qt5compat-graphicaleffects qt6-5compat-dev
  qt6-webengine-dev qml6-module-qtwebengine qt6-shadertools-dev qml6-module-qtquick-shapes
  libfontconfig-dev libqrencode-dev libyaml-cpp-dev libssl-dev libquazip1-qt6-dev libcpp-httplib-dev libgumbo-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  curl universal-ctags
  fonts-material-design-icons-iconfont fonts-materialdesignicons-webfont fonts-fork-awesome
  unicode-data fonts-noto-color-emoji
  fonts-wqy-microhei fonts-droid-fallback fonts-noto-cjk fonts-noto-cjk-extra
  xvfb xauth libgl1-mesa-dri
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

# Nothing of the project lives under /etc: the client carries its own font rules. An earlier
# version of this script installed a fontconfig file there, and fontconfig's caches were made
# with it: both go.
remove_old_font_preference() {
  local old=/etc/fonts/conf.d/64-vusk-cjk.conf
  if [[ -e $old ]]; then
    $SUDO rm -f "$old"
    command -v fc-cache >/dev/null && $SUDO fc-cache -f >/dev/null || true
  fi
}

if [[ ${#missing[@]} -eq 0 ]]; then
  remove_old_font_preference
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
remove_old_font_preference
