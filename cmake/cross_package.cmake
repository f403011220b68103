# The Debian package of a cross build: the same packaging, for the target's architecture.
# Included before CPack, for a cross build only.
execute_process(COMMAND dpkg-architecture -t ${NORDFALK_TARGET} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE NORDFALK_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NORDFALK_DEB_ARCHITECTURE})
message(STATUS "Debian package for ${NORDFALK_DEB_ARCHITECTURE}")

# dpkg-shlibdeps finds the target's libraries in its cross runtime packages, which name
# them for the build machine (libc6:arm64, libgcc-s1-arm64-cross); on the target itself
# they are libc6 and libgcc-s1. CPack takes this wrapper for dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${NORDFALK_TARGET_ROOT}/lib)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cross_shlibdeps.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/cross_shlibdeps.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cpack_cross.cmake
     "set(SHLIBDEPS_EXECUTABLE ${CMAKE_CURRENT_BINARY_DIR}/cross_shlibdeps.sh)\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_cross.cmake)
