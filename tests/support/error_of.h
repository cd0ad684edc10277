// The run-time error number a call raises, 0 when it raises none.
#pragma once

#include <functional>

#include "rt/error.h"

namespace testing_support {

inline int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace testing_support
