#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "rt/cp437.h"
#include "tools/frame_recording.h"

namespace {

using tools::FrameRecording;
using tools::RecordedFrame;

// Three frames: a full first one, a change of a few cells with the cursor
// shown, and an unchanged one.
FrameRecording sample(int rows) {
    FrameRecording rec;
    rec.rows = rows;
    rt::TextScreen s(rt::kScreenColumns, rows);
    s.fill(0, 0, rows, rt::kScreenColumns, rt::cp437::kLightShade, rt::makeAttr(7, 0));
    s.putText(3, 10, "Huebench", rt::makeAttr(15, 1));
    rec.frames.push_back({"start", "", s, {}});
    s.put(rows - 1, rt::kScreenColumns - 1, 0, rt::Attr::ofByte(0xFF));  // the last cell, byte 0, attribute 255
    s.setAttr(3, 10, rt::makeAttr(14, 1));
    rec.frames.push_back({"accesskey", "A-f Right", s, {true, rows - 1, 79}});
    rec.frames.push_back({"unchanged", "Up", s, {}});
    return rec;
}

TEST(FrameRecording, ReadsBackWhatItWrote) {
    for (int rows : {25, 50}) {
        const FrameRecording rec = sample(rows);
        const std::string text = tools::writeFrameRecording(rec);
        const FrameRecording back = tools::readFrameRecording(text);
        ASSERT_EQ(back.rows, rows);
        ASSERT_EQ(back.frames.size(), rec.frames.size());
        for (size_t i = 0; i < rec.frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.frames[i].kind, rec.frames[i].kind);
            EXPECT_EQ(back.frames[i].keys, rec.frames[i].keys);
            EXPECT_EQ(back.frames[i].cursor, rec.frames[i].cursor);
            EXPECT_TRUE(back.frames[i].screen == rec.frames[i].screen);
        }
        // Only the rows that changed are written after the first frame.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 3 + rows + 2);
    }
}

TEST(FrameRecording, RefusesWhatItCannotRead) {
    const std::string good = tools::writeFrameRecording(sample(25));
    const std::string header = "huebench-frames 1\nsize 80 25\n";
    const std::string fullRow = " 2007*80\n";
    std::string allRows;
    for (int r = 0; r < 25; ++r) allRows += std::to_string(r) + fullRow;
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"another format", "huebench-frames 2\n" + good.substr(good.find('\n') + 1)},
        {"another width", "huebench-frames 1\nsize 40 25\n"},
        {"a row before any frame", header + "0" + fullRow},
        {"a first frame missing a row", header + "frame start - \n" + allRows.substr(allRows.find('\n') + 1)},
        {"a row too short", header + "frame start - \n" + allRows + "frame x - \n3 2007*79\n"},
        {"a row too long", header + "frame start - \n" + allRows + "frame x - \n3 2007*80 2007\n"},
        {"a row off the screen", header + "frame start - \n" + allRows + "frame x - \n25" + fullRow},
        {"a bad cell", header + "frame start - \n" + allRows + "frame x - \n3 20g7*80\n"},
        {"a cursor off the screen", header + "frame start 25,0 \n" + allRows},
    };
    for (const auto& c : cases) EXPECT_THROW(tools::readFrameRecording(c.text), tools::RecordingError) << c.why;
    EXPECT_NO_THROW(tools::readFrameRecording(header + "frame start - \n" + allRows + "frame x 24,79 keys\n"));
}

}  // namespace
