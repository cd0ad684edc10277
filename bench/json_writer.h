// Just enough JSON for the results files: objects and arrays written in
// order, strings escaped.
#pragma once

#include <string>
#include <string_view>

namespace bench {

class JsonWriter {
public:
    JsonWriter& beginObject(std::string_view key = {});
    JsonWriter& endObject();
    JsonWriter& beginArray(std::string_view key = {});
    JsonWriter& endArray();
    JsonWriter& value(std::string_view key, std::string_view text);
    JsonWriter& value(std::string_view key, const char* text) { return value(key, std::string_view(text)); }
    JsonWriter& value(std::string_view key, double number);
    JsonWriter& value(std::string_view key, long number);
    JsonWriter& value(std::string_view key, int number) { return value(key, static_cast<long>(number)); }
    JsonWriter& value(std::string_view key, bool flag);

    const std::string& text() const { return out_; }

private:
    void item(std::string_view key);
    std::string out_;
    bool first_ = true;
    int depth_ = 0;
};

}  // namespace bench
