# 32-bit ARM with hardware floating point: Debian's armhf, ARMv7 and newer (Raspberry Pi 2
# on, and the 32-bit Raspberry Pi OS on later ones). Debian's compiler builds for ARMv7-A
# with Thumb-2 and VFPv3-D16; the first Raspberry Pi and the Pi Zero (ARMv6) cannot run it.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(NORDFALK_TARGET arm-linux-gnueabihf)
set(NORDFALK_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# The compiler's note that GCC 7.1 changed how some arguments are passed concerns code
# built with an older compiler, which nothing here links with.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
