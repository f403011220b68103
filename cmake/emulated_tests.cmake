# The test suite of a cross build, run on the build machine under qemu-user. Included at
# the end of the tests' folder, it applies to every test added there, so that a test or
# program added later runs under the emulator with nothing further to do.
#
# A test program built for the target runs under CMAKE_CROSSCOMPILING_EMULATOR (set by
# the toolchain file, it hands qemu the target's root). A target program that a test
# starts, from a test program or a shell script, is run by the kernel through qemu-user's
# binfmt_misc entry and finds the target's loader and libraries through QEMU_LD_PREFIX.
if(NOT EXISTS /proc/sys/fs/binfmt_misc/${NORDFALK_QEMU})
    message(WARNING "qemu-user is not registered with binfmt_misc: the tests that start "
                    "a program built for ${NORDFALK_TARGET} will fail (install "
                    "qemu-user-static, or see .ci/run)")
endif()

set(NORDFALK_TARGET_RUNTIME ${NORDFALK_TARGET_RUNTIME} CACHE PATH
    "Root of the target's loader and libraries that the tests run with under qemu-user")
get_property(nordfalk_added_tests DIRECTORY PROPERTY TESTS)
foreach(test IN LISTS nordfalk_added_tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 QEMU_LD_PREFIX=${NORDFALK_TARGET_RUNTIME})
endforeach()

# The tests that cannot run under the emulator, from their one list: shown as not run
# (disabled), with the reasons in the configure output. A test that the discovery of a test
# program finds is disabled when the test runner reads that discovery, after it.
include(${PROJECT_SOURCE_DIR}/tests/not_under_emulation.cmake)
if(NOT IS_DIRECTORY ${NORDFALK_TARGET_RUNTIME}/usr/lib/${NORDFALK_TARGET}/gconv)
    list(APPEND nordfalk_not_under_emulation ${nordfalk_need_target_gconv})
endif()
set(nordfalk_disable_discovered "")
list(LENGTH nordfalk_not_under_emulation count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR reason_at "${i} + 1")
    list(GET nordfalk_not_under_emulation ${i} test)
    list(GET nordfalk_not_under_emulation ${reason_at} reason)
    message(STATUS "Not run under qemu-user: ${test}: ${reason}")
    if(test IN_LIST nordfalk_added_tests)
        set_tests_properties(${test} PROPERTIES DISABLED TRUE)
    else()
        string(APPEND nordfalk_disable_discovered
               "set_tests_properties([=[${test}]=] PROPERTIES DISABLED TRUE)\n")
    endif()
endforeach()
set(script ${CMAKE_CURRENT_BINARY_DIR}/not_under_emulation.cmake)
file(WRITE ${script} "${nordfalk_disable_discovered}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
