/*
 * Throws each refusal as an EditRefusal, the errno form first adding the system's words.
 */
#include "edit/edit_refusal.hpp"

#include <cstring>
#include <utility>

namespace nordfalk {

void refuseEdit(std::string message) {
    throw EditRefusal{std::move(message)};
}

void refuseEdit(const std::string& message, int systemError) {
    refuseEdit(message + ": " + std::strerror(systemError));
}

} // namespace nordfalk
