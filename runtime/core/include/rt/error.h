// Run-time errors: a number and the system's fixed text, raised as a C++
// exception so that a procedure's trap is an ordinary try/catch.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rt {

enum ErrorNumber : int {
    errIllegalFunctionCall = 5,
    errOverflow = 6,
    errSubscriptOutOfRange = 9,
    errBadFileNameOrNumber = 52,
    errFileNotFound = 53,
    errDiskFull = 61,
    errInputPastEndOfFile = 62,
    errPermissionDenied = 70,
    errPathFileAccess = 75,
    errInvalidScreenMode = 271,
    errInvalidPropertyValue = 380,
    errNonModalWhileModal = 401,
    errPropertyNotFound = 422,
};

// The fixed text of an error number ("Application-defined or object-defined
// error" for a number the runtime does not know).
std::string errorText(int number);

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    int number() const noexcept { return number_; }
    const std::string& text() const noexcept { return text_; }

private:
    int number_;
    std::string text_;
};

[[noreturn]] void raiseError(int number);

}  // namespace rt
