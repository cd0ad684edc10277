#include "json_writer.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// Deeper than this, an object or array stays on one line.
constexpr int kIndentedLevels = 3;

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

void JsonWriter::item(std::string_view key) {
    if (!first_) out_ += ',';
    if (depth_ > 0 && depth_ <= kIndentedLevels) {
        out_ += '\n';
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }
    if (!key.empty()) out_ += quoted(key) + ": ";
    first_ = false;
}

JsonWriter& JsonWriter::beginObject(std::string_view key) {
    item(key);
    out_ += '{';
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    --depth_;
    out_ += '}';
    first_ = false;
    if (depth_ == 0) out_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::beginArray(std::string_view key) {
    item(key);
    out_ += '[';
    ++depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    --depth_;
    out_ += ']';
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, std::string_view text) {
    item(key);
    out_ += quoted(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, double number) {
    item(key);
    char buf[32];
    if (std::isfinite(number)) std::snprintf(buf, sizeof buf, "%.6g", number);
    else std::snprintf(buf, sizeof buf, "null");
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, long number) {
    item(key);
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, bool flag) {
    item(key);
    out_ += flag ? "true" : "false";
    return *this;
}

}  // namespace bench
