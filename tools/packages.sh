# The Debian packages each command needs; sourced by play.sh and test.sh.
# They are installed without recommended packages, so what the tests rely
# on is named here (xfonts-base: the X server's usual core fonts, which
# SDL's error box draws its text with; pulseaudio and pulseaudio-utils: a
# private sound server that the speech is judged through).
# shellcheck shell=bash
BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libx11-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xfonts-base xdotool x11-utils libx11-dev imagemagick sox clang clang-format
  libclang-rt-14-dev procps xauth python3 openbox x11-xserver-utils
  desktop-file-utils appstream dpkg-dev binutils pulseaudio pulseaudio-utils)
# The Windows build (tools/windows.sh): the cross compilers, the installer
# maker, icoutils for the icon and for reading resources back, and Wine
# with an X server for its tests.
WINDOWS_PACKAGES=(cmake make dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  nsis icoutils)
WINDOWS_TEST_PACKAGES=(wine wine64 xvfb xfonts-base xdotool x11-utils imagemagick xauth procps
  python3)
