#include "common/error_policy.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace nordfalk {
namespace {

// The error table: no handle free is a missing schedule when it is opened and too many
// files when one is created; a full disk is a missing directory entry at creation and a
// full disk at writing; a lock of another program refuses; anything else is error 75.
TEST(ErrorPolicy, EveryOperationHasItsOwnWordForAnErrno) {
    constexpr ErrorCode missing = ErrorCode::fileNotFound;
    constexpr ErrorCode full = ErrorCode::diskFull;
    constexpr ErrorCode tooMany = ErrorCode::tooManyFiles;
    constexpr ErrorCode refused = ErrorCode::accessDenied;
    constexpr ErrorCode other = ErrorCode::pathAccessError;
    struct Case {
        int error;
        ErrorCode openSchedule, readSchedule, createFile, writeFile;
    };
    const Case cases[] = {
        {ENOENT, missing, other, other, other},
        {EMFILE, missing, other, tooMany, other},
        {ENFILE, missing, other, tooMany, other},
        {ENOSPC, other, other, tooMany, full},
        {EDQUOT, other, other, other, full},
        {EFBIG, other, other, other, full},
        {EAGAIN, refused, refused, refused, refused},
        {EWOULDBLOCK, refused, refused, refused, refused},
        {ETXTBSY, refused, other, refused, other},
        {EACCES, other, other, other, other},
        {EPERM, other, other, other, other},
        {EISDIR, other, other, other, other},
        {EROFS, other, other, other, other},
        {EIO, other, other, other, other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorCodeFor(FileOperation::openSchedule, c.error), c.openSchedule) << c.error;
        EXPECT_EQ(errorCodeFor(FileOperation::readSchedule, c.error), c.readSchedule) << c.error;
        EXPECT_EQ(errorCodeFor(FileOperation::createFile, c.error), c.createFile) << c.error;
        EXPECT_EQ(errorCodeFor(FileOperation::writeFile, c.error), c.writeFile) << c.error;
    }
}

} // namespace
} // namespace nordfalk
