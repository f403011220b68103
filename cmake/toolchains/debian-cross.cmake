# What both cross builds share: Debian's cross compilers for NORDFALK_TARGET (a GNU
# triplet, such as aarch64-linux-gnu), the target's C library from its cross runtime
# packages under /usr/<triplet>, and qemu-user to run what is built there.
# CMake's binutils search takes the triplet from the compiler's name, so objcopy and strip
# are the target's too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${NORDFALK_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${NORDFALK_TARGET}-g++)

# Libraries, headers and packages of the target only; the tools are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${NORDFALK_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built for the target run under qemu-user, which finds the target's
# loader and libraries under the root NORDFALK_TARGET_RUNTIME. The programs they start in
# turn are run by the kernel through binfmt_misc (qemu-user-static registers itself there)
# and find that root through QEMU_LD_PREFIX, which the test runs set. By default the root
# is that of the cross runtime packages, which lack the C library's character set
# converters (gconv modules); a root made of the target's own libc6, libstdc++6 and
# libgcc-s1 packages, as CI unpacks them, has them too.
set(NORDFALK_TARGET_ROOT /usr/${NORDFALK_TARGET})
if(NOT NORDFALK_TARGET_RUNTIME)
    set(NORDFALK_TARGET_RUNTIME ${NORDFALK_TARGET_ROOT})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env QEMU_LD_PREFIX=${NORDFALK_TARGET_RUNTIME} /usr/bin/${NORDFALK_QEMU}-static)
