#include "common/error_policy.hpp"

#include <array>
#include <cerrno>
#include <span>

namespace nordfalk {

namespace {

struct ErrnoRow {
    int error;
    ErrorCode code;
};

// Another program's lock (flock, or a sharing rule of the file system) refuses with
// EWOULDBLOCK, the same number as EAGAIN on Linux; a program that is running refuses
// writing with ETXTBSY. Every errno not in a table is any other refusal: error 75.
constexpr ErrnoRow openScheduleRows[] = {
    {ENOENT, ErrorCode::fileNotFound},      {EMFILE, ErrorCode::fileNotFound},
    {ENFILE, ErrorCode::fileNotFound},      {EAGAIN, ErrorCode::accessDenied},
    {EWOULDBLOCK, ErrorCode::accessDenied}, {ETXTBSY, ErrorCode::accessDenied},
};
constexpr ErrnoRow readScheduleRows[] = {
    {EAGAIN, ErrorCode::accessDenied},
    {EWOULDBLOCK, ErrorCode::accessDenied},
};
constexpr ErrnoRow createFileRows[] = {
    {EMFILE, ErrorCode::tooManyFiles},      {ENFILE, ErrorCode::tooManyFiles},
    {ENOSPC, ErrorCode::tooManyFiles},      {EAGAIN, ErrorCode::accessDenied},
    {EWOULDBLOCK, ErrorCode::accessDenied}, {ETXTBSY, ErrorCode::accessDenied},
};
constexpr ErrnoRow writeFileRows[] = {
    {ENOSPC, ErrorCode::diskFull},          {EDQUOT, ErrorCode::diskFull},
    {EFBIG, ErrorCode::diskFull},           {EAGAIN, ErrorCode::accessDenied},
    {EWOULDBLOCK, ErrorCode::accessDenied},
};

// In the order of FileOperation.
constexpr std::array<std::span<const ErrnoRow>, 4> policies = {openScheduleRows, readScheduleRows,
                                                               createFileRows, writeFileRows};

} // namespace

ErrorCode errorCodeFor(FileOperation operation, int error) {
    for (const ErrnoRow& row : policies[static_cast<std::size_t>(operation)]) {
        if (row.error == error) {
            return row.code;
        }
    }
    return ErrorCode::pathAccessError;
}

void raiseFileError(FileOperation operation, int error, FailPlace place) {
    raiseFatalError(errorCodeFor(operation, error), place, error);
}

void raiseFileError(FileOperation operation, int error, FailPlace place, bool lineTorn) {
    FatalError failure{errorCodeFor(operation, error), place, 0, error};
    failure.lineTorn = lineTorn;
    throw failure;
}

} // namespace nordfalk
