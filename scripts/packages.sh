# Debian 12 packages needed to build, run and test Pravolix. (libsystemd-dev for
# the service's sd_notify and the session bus probe's sd-bus; systemd for
# systemd-analyze in its tests, never booted.) (Qt Charts' CMake files need
# libqt6opengl6-dev, which qt6-charts-dev does not pull in. QtKeychain loads
# libsecret-1-0 at run time, so nothing pulls it in; the tests take both its roads.
# dbus-daemon is the answering session bus of the start's bus test; lintian
# checks both packages in scripts/test-package.)
PRAVOLIX_PACKAGES="cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 qtkeychain-qt6-dev
  libsecret-1-0 libglib2.0-dev
  qt6-charts-dev libqt6opengl6-dev libgtest-dev libgmock-dev python3-aiosmtpd openssl
  fonts-liberation libfontconfig-dev xvfb openbox x11-utils libxcb1-dev
  dpkg-dev file librsvg2-bin appstream desktop-file-utils xdotool imagemagick
  libmosquitto-dev mosquitto mosquitto-clients libsystemd-dev systemd dbus-daemon strace lintian"

# apt-get as root, or through sudo for a normal user.
install_packages() {
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        $PRAVOLIX_PACKAGES "$@" >/dev/null
}
