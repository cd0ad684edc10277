#include "support/program_session.h"

#include "rt/program.h"
#include "shell/huebench_form.h"

namespace testing_support {

std::unique_ptr<rt::HeadlessSession> startHuebench(int rows, const std::string& settingsPath) {
    if (settingsPath.empty()) return std::make_unique<rt::HeadlessSession>([] { rt::Start(shell::frmHuebench); }, rows);
    return std::make_unique<rt::HeadlessSession>(
        [settingsPath] { rt::Start([settingsPath] { return shell::frmHuebenchKeepingSettingsIn(settingsPath); }); },
        rows);
}

rt::Rect controlRect(rt::HeadlessSession& s, const std::string& name, int16_t index) {
    rt::Rect r;
    s.call([&](rt::Runtime& runtime) {
        for (const auto& f : runtime.forms())
            if (rt::Control* c = f->find(name, index)) r = f->controlRect(*c);
    });
    return r;
}

}  // namespace testing_support
