#include <cstdlib>
#include <iostream>

#include "rt/program.h"

namespace rt {

[[noreturn]] void startOnTerminal(const FormFactory&) {
    std::cerr << "huebench: no terminal back end yet\n";
    std::exit(1);
}

}  // namespace rt
