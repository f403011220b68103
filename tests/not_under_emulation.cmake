# The tests that cannot run where a cross build's programs run under qemu-user on the build
# machine, each with the reason: the one list of them. The cross builds' test runs show each
# of them as not run (disabled); every other test runs there as it runs natively.
set(nordfalk_not_under_emulation
    RunSchedule.OutOfMemoryIsError14
    "qemu-user keeps an address-space limit (ulimit -v) to itself: the program never runs short"

    Charset.CodePage437BecomesWhatTheCLibraryMakesOfIt
    "the target's C library converts character sets with its gconv modules, which its cross runtime package does not carry"

    CheckTool.TextShownInEveryCharacterSetOfALocale
    "the target's C library converts character sets with its gconv modules, which its cross runtime package does not carry"

    CheckTool.EveryCodePageCharacterShownAsTheCLibraryConvertsIt
    "the target's C library converts character sets with its gconv modules, which its cross runtime package does not carry"
)
