# The tests that cannot run where a cross build's programs run under qemu-user on the build
# machine, each with the reason: the one place for them. The cross builds' test runs show
# each of them as not run (disabled); every other test runs there as it runs natively.
set(nordfalk_not_under_emulation
    RunSchedule.OutOfMemoryIsError14
    "qemu-user keeps an address-space limit (ulimit -v) to itself: the program never runs short"

    RunEnds.EveryCapOnTheAddressSpaceEndsTheRunCleanly
    "qemu-user keeps an address-space limit (ulimit -v) to itself: under a small one qemu itself fails to start, not the program"
)

# The tests of character set conversions: the target's C library does them with its gconv
# modules, which its cross runtime package does not carry. They run where the tests run
# with a root of the target's own libraries (NORDFALK_TARGET_RUNTIME, as CI does), and are
# not run elsewhere.
set(nordfalk_need_target_gconv
    Charset.CodePage437BecomesWhatTheCLibraryMakesOfIt
    "no gconv modules of the target in NORDFALK_TARGET_RUNTIME for its character set conversions"

    CheckTool.TextShownInEveryCharacterSetOfALocale
    "no gconv modules of the target in NORDFALK_TARGET_RUNTIME for its character set conversions"

    CheckTool.EveryCodePageCharacterShownAsTheCLibraryConvertsIt
    "no gconv modules of the target in NORDFALK_TARGET_RUNTIME for its character set conversions"
)
