#include "rt/error.h"

namespace rt {

namespace {
struct ErrorEntry {
    int number;
    const char* text;
};

constexpr ErrorEntry kErrors[] = {
    {errIllegalFunctionCall, "Illegal function call"},
    {errOverflow, "Overflow"},
    {errSubscriptOutOfRange, "Subscript out of range"},
    {errBadFileNameOrNumber, "Bad file name or number"},
    {errFileNotFound, "File not found"},
    {errDiskFull, "Disk full"},
    {errInputPastEndOfFile, "Input past end of file"},
    {errPermissionDenied, "Permission denied"},
    {errPathFileAccess, "Path/File access error"},
    {errInvalidScreenMode, "Invalid screen mode"},
    {errInvalidPropertyValue, "Invalid property value"},
    {errNonModalWhileModal, "Can't show non-modal form when modal form is displayed"},
    {errPropertyNotFound, "Property not found"},
};
}  // namespace

std::string errorText(int number) {
    for (const auto& e : kErrors)
        if (e.number == number) return e.text;
    return "Application-defined or object-defined error";
}

RuntimeError::RuntimeError(int number)
    : std::runtime_error(errorText(number)), number_(number), text_(errorText(number)) {}

void raiseError(int number) { throw RuntimeError(number); }

}  // namespace rt
