# 64-bit ARM: Debian's arm64, Raspberry Pi OS 64-bit (Pi 3, 4, 5, Zero 2).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NORDFALK_TARGET aarch64-linux-gnu)
set(NORDFALK_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
