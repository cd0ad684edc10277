// Prints where the dialog stands on the 80x25 text screen as it starts, as
// JSON: the window with its shadow, its interior and every control's
// rectangle. The terminal matrix reads it rather than keep a copy.
#include <iostream>
#include <sstream>
#include <string>

#include "rt/internal/headless.h"
#include "rt/internal/runtime.h"
#include "rt/program.h"
#include "shell/huebench_form.h"
#include "tools/scratch_directory.h"

namespace {

std::string json(const rt::Rect& r) {
    std::ostringstream out;
    out << "{\"top\": " << r.top << ", \"left\": " << r.left << ", \"height\": " << r.height
        << ", \"width\": " << r.width << "}";
    return out.str();
}

// Names come from the form's design; quote whatever they hold all the same.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::cerr << "usage: huebench-layout\n";
        return 2;
    }
    tools::ScratchCurrentDirectory scratch("huebench-layout");
    rt::HeadlessSession session([] { rt::Start(shell::frmHuebench); });
    std::ostringstream out;
    session.call([&](rt::Runtime& runtime) {
        const rt::Form* form = runtime.activeForm();
        const auto window = runtime.keepInView().window;
        if (!form || !window) throw std::runtime_error("no dialog on the screen");
        out << "{\"rows\": " << runtime.rows() << ", \"columns\": " << runtime.columns() << ",\n"
            << " \"window\": " << json(*window) << ",\n \"interior\": " << json(form->interiorRect())
            << ",\n \"controls\": [";
        const char* separator = "\n";
        for (const auto& c : form->controls()) {
            out << separator << "  {\"name\": " << quoted(c->name()) << ", \"index\": " << c->index()
                << ", \"rect\": " << json(form->controlRect(*c)) << "}";
            separator = ",\n";
        }
        out << "]}\n";
    });
    std::cout << out.str();
    return std::cout.flush() ? 0 : 1;
}
