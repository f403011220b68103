# What the target machine decides: the width of time_t and which byte scans the run takes.
# Included once, before the first target, so that every target of the project gets it.

# Dates past 19 January 2038 03:14:07 UTC need a 64-bit time_t. The 64-bit systems have
# one; Debian's C library gives a 32-bit one (armhf) the same when asked, together with
# the 64-bit file offsets it requires. Asked for everything built, the tests and the test
# clock too, so that all of them call the C library's 64-bit clock and calendar functions.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
endif()

# The byte scans look at sixteen bytes at a time with SSE2 (every x86-64) and are plain
# loops everywhere else: ARM boards take the plain loops, as no vector path for them has
# been measured on one (an emulator says nothing about speed). The configure output names
# the scans this build takes.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#ifndef __SSE2__\n#error no SSE2\n#endif\nint main() {}"
                          NORDFALK_PROCESSOR_HAS_SSE2)
if(NOT NORDFALK_VECTOR_SCANS)
    set(NORDFALK_BYTE_SCANS "plain loops (NORDFALK_VECTOR_SCANS off)")
elseif(NORDFALK_PROCESSOR_HAS_SSE2)
    set(NORDFALK_BYTE_SCANS "sixteen bytes at a time (SSE2)")
else()
    set(NORDFALK_BYTE_SCANS "plain loops (no vector path for ${CMAKE_SYSTEM_PROCESSOR})")
endif()
message(STATUS "Byte scans: ${NORDFALK_BYTE_SCANS}")
