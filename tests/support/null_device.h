// A display that keeps the last frame and an input that has ended: enough to
// run the runtime's services directly in a test, without a program thread.
#pragma once

#include "rt/internal/device.h"
#include "rt/internal/runtime.h"

namespace testing_support {

class NullDevice : public rt::Display, public rt::InputSource {
public:
    void present(const rt::TextScreen& frame, const rt::CursorState&) override {
        ++presents;
        last = frame;
    }
    int availableRows() const override { return 25; }
    int availableColumns() const override { return 80; }
    std::optional<rt::InputEvent> waitEvent() override { return std::nullopt; }

    long presents = 0;
    rt::TextScreen last{80, 25};
};

// A runtime of `rows` text rows on a NullDevice, current on this thread.
struct RuntimeFixture {
    explicit RuntimeFixture(int rows = 25) : runtime(device, device, rows) {}
    NullDevice device;
    rt::Runtime runtime;
};

}  // namespace testing_support
