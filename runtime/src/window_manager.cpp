#include "rt/runtime.h"

namespace rt {

void installWindowManager(Runtime&) {}

}  // namespace rt
