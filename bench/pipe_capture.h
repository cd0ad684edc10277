// A pipe that a side writes its frames into and the benchmark drains, so
// that both sides pay for the same kind of sink and every byte is counted.
#pragma once

#include <string>

namespace bench {

class PipeCapture {
public:
    PipeCapture();
    ~PipeCapture();
    PipeCapture(const PipeCapture&) = delete;
    PipeCapture& operator=(const PipeCapture&) = delete;

    int writeFd() const { return fds_[1]; }
    // Writes all of `bytes` (the pipe is big enough for any one frame).
    void write(const std::string& bytes);
    // Everything written since the last call.
    std::string drain();

private:
    int fds_[2] = {-1, -1};
};

}  // namespace bench
