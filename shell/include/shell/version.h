// The version the build stamped into the program.
#pragma once

namespace shell {

extern const char* const kProjectVersion;
// What git said of the source tree when the program was built; empty when
// it was built outside a git checkout.
extern const char* const kGitDescription;

}  // namespace shell
