// The start statement on the process's own terminal, used when no host
// (the headless driver) is installed.
#pragma once

#include "rt/program.h"

namespace rt {

[[noreturn]] void startOnTerminal(const FormFactory& startupForm, const StartOptions& options);

}  // namespace rt
