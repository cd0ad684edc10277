#include "tools/frame_recording.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tools {

namespace {

constexpr std::string_view kMagic = "huebench-frames 1";
constexpr char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& s, uint8_t b) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
}

void appendRow(std::string& out, const rt::TextScreen& screen, int row) {
    out += std::to_string(row);
    for (int c = 0; c < screen.width();) {
        const rt::Cell cell = screen.at(row, c);
        int run = 1;
        while (c + run < screen.width() && screen.at(row, c + run) == cell) ++run;
        out += ' ';
        appendHexByte(out, cell.ch);
        appendHexByte(out, cell.attr.byte());
        if (run > 1) {
            out += '*';
            out += std::to_string(run);
        }
        c += run;
    }
    out += '\n';
}

bool rowDiffers(const rt::TextScreen& a, const rt::TextScreen& b, int row) {
    for (int c = 0; c < a.width(); ++c)
        if (!(a.at(row, c) == b.at(row, c))) return true;
    return false;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw RecordingError("line " + std::to_string(number_) + ": " + why);
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

// The next space-separated word of `line`, which loses it.
std::string_view word(std::string_view& line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const size_t end = std::min(line.find(' '), line.size());
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end);
    return w;
}

bool toInt(std::string_view s, int& value, int base = 10) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

void readCursor(const Reader& in, std::string_view token, rt::CursorState& cursor, int rows) {
    cursor = {};
    if (token == "-") return;
    const size_t comma = token.find(',');
    int r = 0, c = 0;
    if (comma == std::string_view::npos || !toInt(token.substr(0, comma), r) || !toInt(token.substr(comma + 1), c) ||
        r < 0 || r >= rows || c < 0 || c >= rt::kScreenColumns)
        in.fail("bad cursor '" + std::string(token) + "'");
    cursor = {true, r, c};
}

// Returns the row number.
int readRow(const Reader& in, std::string_view line, rt::TextScreen& screen) {
    int row = 0;
    if (!toInt(word(line), row) || row < 0 || row >= screen.height()) in.fail("bad row number");
    int col = 0;
    for (std::string_view token = word(line); !token.empty(); token = word(line)) {
        int run = 1;
        if (const size_t star = token.find('*'); star != std::string_view::npos) {
            if (!toInt(token.substr(star + 1), run) || run < 1) in.fail("bad run '" + std::string(token) + "'");
            token = token.substr(0, star);
        }
        int cell = 0;
        if (token.size() != 4 || !toInt(token, cell, 16)) in.fail("bad cell '" + std::string(token) + "'");
        if (run > screen.width() - col) in.fail("row " + std::to_string(row) + " is too long");
        for (; run > 0; --run) screen.at(row, col++) = rt::Cell{static_cast<uint8_t>(cell >> 8), rt::Attr::ofByte(static_cast<uint8_t>(cell))};
    }
    if (col != screen.width()) in.fail("row " + std::to_string(row) + " is too short");
    return row;
}

}  // namespace

std::string writeFrameRecording(const FrameRecording& recording) {
    std::string out(kMagic);
    out += "\nsize " + std::to_string(rt::kScreenColumns) + " " + std::to_string(recording.rows) + "\n";
    const rt::TextScreen* previous = nullptr;
    for (const RecordedFrame& f : recording.frames) {
        if (f.screen.width() != rt::kScreenColumns || f.screen.height() != recording.rows)
            throw RecordingError("a frame is not " + std::to_string(rt::kScreenColumns) + "x" +
                                 std::to_string(recording.rows));
        if (f.kind.empty() || f.kind.find_first_of(" \n") != std::string::npos || f.keys.find('\n') != std::string::npos)
            throw RecordingError("a frame's kind must be one word and its keys one line");
        out += "frame " + f.kind + " ";
        out += f.cursor.visible ? std::to_string(f.cursor.row) + "," + std::to_string(f.cursor.col) : "-";
        out += " " + f.keys + "\n";
        for (int r = 0; r < recording.rows; ++r)
            if (!previous || rowDiffers(*previous, f.screen, r)) appendRow(out, f.screen, r);
        previous = &f.screen;
    }
    return out;
}

FrameRecording readFrameRecording(std::string_view text) {
    Reader in(text);
    std::string_view line;
    if (!in.next(line) || line != kMagic) in.fail("not a frame recording");
    FrameRecording rec;
    int columns = 0;
    if (!in.next(line) || word(line) != "size" || !toInt(word(line), columns) || !toInt(word(line), rec.rows) ||
        !line.empty())
        in.fail("expected 'size COLUMNS ROWS'");
    if (columns != rt::kScreenColumns || rec.rows < 1 || rec.rows > 200) in.fail("unsupported size");
    const rt::TextScreen blank(columns, rec.rows);
    std::vector<bool> firstRows(static_cast<size_t>(rec.rows), false);
    auto checkFirstFrame = [&] {
        if (rec.frames.size() == 1)
            for (bool seen : firstRows)
                if (!seen) in.fail("the first frame must list every row");
    };
    while (in.next(line)) {
        if (line.empty()) continue;
        if (line.substr(0, 6) == "frame ") {
            checkFirstFrame();
            line.remove_prefix(6);
            RecordedFrame f{std::string(word(line)), "", rec.frames.empty() ? blank : rec.frames.back().screen, {}};
            if (f.kind.empty()) in.fail("frame without a kind");
            readCursor(in, word(line), f.cursor, rec.rows);
            if (!line.empty()) line.remove_prefix(1);
            f.keys = std::string(line);
            rec.frames.push_back(std::move(f));
            continue;
        }
        if (rec.frames.empty()) in.fail("row before the first frame");
        const int row = readRow(in, line, rec.frames.back().screen);
        if (rec.frames.size() == 1) firstRows[static_cast<size_t>(row)] = true;
    }
    checkFirstFrame();
    return rec;
}

FrameRecording loadFrameRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecordingError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return readFrameRecording(text.str());
    } catch (const RecordingError& e) {
        throw RecordingError(path + ": " + e.what());
    }
}

void saveFrameRecording(const std::string& path, const FrameRecording& recording) {
    const std::string text = writeFrameRecording(recording);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw RecordingError("cannot write " + path);
}

}  // namespace tools
