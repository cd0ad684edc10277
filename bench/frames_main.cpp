// Frames per key: the recorded session's keys sent again to the real
// program, counting the frames it shows for each (a present that changes
// nothing on the screen sends nothing, so it is not counted) and the bytes
// our presenter sends for all of them on each terminal; and whether the
// screens still match the recording the byte counts use.
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_pairs.h"
#include "json_writer.h"
#include "rt/internal/host.h"
#include "sides.h"
#include "rt/program.h"
#include "shell/huebench_form.h"
#include "tools/key_script.h"
#include "tools/scratch_directory.h"

namespace {

// The program's display and input for one run of the session's keys.
class Replay : public rt::Display, public rt::InputSource {
public:
    explicit Replay(const tools::FrameRecording& rec)
        : rec_(rec), frames_(rec.frames.size(), 0), shown_(rt::kScreenColumns, rec.rows) {
        for (size_t i = 1; i < rec.frames.size(); ++i)
            for (const auto& ev : tools::parseKeyScript(rec.frames[i].keys)) events_.push_back({i, ev});
        for (const bench::TerminalSetup& setup : bench::kSetups) {
            presenters_.emplace_back(setup.ours);
            presenters_.back().setTerminalSize(rec.rows, rt::kScreenColumns);
            bytes_.emplace_back(rec.frames.size(), 0);
        }
    }

    void present(const rt::TextScreen& frame, const rt::CursorState& cursor) override {
        if (!any_ || !(frame == shown_) || !(cursor == cursor_)) ++frames_[step_];
        for (size_t s = 0; s < presenters_.size(); ++s)
            bytes_[s][step_] += static_cast<long>(presenters_[s].encode(any_ ? &shown_ : nullptr, frame, cursor).size());
        any_ = true;
        shown_ = frame;
        cursor_ = cursor;
    }
    int availableRows() const override { return rec_.rows; }
    int availableColumns() const override { return rt::kScreenColumns; }

    std::optional<rt::InputEvent> waitEvent() override {
        // The program waits: everything the last step caused has been shown.
        if (step_ > 0 && (next_ == events_.size() || events_[next_].step != step_))
            matches_.push_back(shown_ == rec_.frames[step_].screen);
        if (next_ == events_.size()) return std::nullopt;
        step_ = events_[next_].step;
        return events_[next_++].event;
    }

    void write(bench::JsonWriter& json) const {
        if (matches_.size() + 1 != rec_.frames.size()) throw std::runtime_error("the program ended before the last key");
        for (size_t i = 1; i < rec_.frames.size(); ++i) {
            json.beginObject()
                .value("kind", rec_.frames[i].kind)
                .value("keys", rec_.frames[i].keys)
                .value("frames", frames_[i])
                .value("asRecorded", static_cast<bool>(matches_[i - 1]))
                .beginArray("oursBytes");
            for (size_t s = 0; s < bytes_.size(); ++s)
                json.beginObject().value("setup", bench::kSetups[s].name).value("bytes", bytes_[s][i]).endObject();
            json.endArray().endObject();
        }
    }

private:
    struct Scripted {
        size_t step;
        rt::InputEvent event;
    };
    const tools::FrameRecording& rec_;
    std::vector<Scripted> events_;
    std::vector<int> frames_;
    std::vector<bool> matches_;
    std::vector<rt::term::Presenter> presenters_;
    std::vector<std::vector<long>> bytes_;  // per setup, per step
    size_t next_ = 0, step_ = 0;
    bool any_ = false;
    rt::TextScreen shown_;
    rt::CursorState cursor_;
};

}  // namespace

int main() {
    try {
        bench::JsonWriter json;
        json.beginObject().beginArray("modes");
        for (int rows : bench::kTextModes) {
            const tools::FrameRecording& rec = bench::session(rows);
            tools::ScratchCurrentDirectory scratch("huebench-bench-frames");  // no settings file read or written
            Replay replay(rec);
            rt::Host host{replay, replay, rows};
            rt::setHost(&host);
            try {
                rt::Start(shell::frmHuebench);
            } catch (const rt::HostedExit&) {
            }
            rt::setHost(nullptr);
            json.beginObject().value("rows", rows).beginArray("steps");
            replay.write(json);
            json.endArray().endObject();
        }
        json.endArray().endObject();
        std::cout << json.text();
    } catch (const std::exception& e) {
        std::cerr << "huebench-bench-frames: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
