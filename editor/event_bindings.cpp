#include "editor/event_bindings.h"

#include <memory>
#include <string_view>
#include <variant>

#include "editor/huebench.h"

namespace editor {

namespace {

using Proc = void (Huebench::*)();
using IndexProc = void (Huebench::*)(int16_t&);
using KeyProc = void (Huebench::*)(int16_t&, int16_t&, int16_t&);

enum class Event { Load, Unload, Click, FocusIn, FocusOut, KeyDown };

struct Binding {
    std::string_view control;  // "" for the form itself
    Event event;
    std::variant<Proc, IndexProc, KeyProc> procedure;
};

// The events that have procedures; every other event is the runtime's.
constexpr Binding kBindings[] = {
    {"", Event::Load, Proc{&Huebench::Form_Load}},
    {"", Event::Unload, IndexProc{&Huebench::Form_Unload}},
    {"lstColorElement", Event::Click, Proc{&Huebench::lstColorElement_Click}},
    {"picFColor", Event::Click, IndexProc{&Huebench::picFColor_Click}},
    {"picFColor", Event::FocusIn, IndexProc{&Huebench::picFColor_FocusIn}},
    {"picFColor", Event::KeyDown, KeyProc{&Huebench::picFColor_KeyDown}},
    {"picFColor", Event::FocusOut, IndexProc{&Huebench::picFColor_FocusOut}},
    {"picBColor", Event::Click, IndexProc{&Huebench::picBColor_Click}},
    {"picBColor", Event::FocusIn, IndexProc{&Huebench::picBColor_FocusIn}},
    {"picBColor", Event::KeyDown, KeyProc{&Huebench::picBColor_KeyDown}},
    {"picBColor", Event::FocusOut, IndexProc{&Huebench::picBColor_FocusOut}},
    {"cmdOK", Event::Click, Proc{&Huebench::cmdOK_Click}},
    {"cmdCancel", Event::Click, Proc{&Huebench::cmdCancel_Click}},
    {"cmdDefault", Event::Click, Proc{&Huebench::cmdDefault_Click}},
    {"cboWallpaper", Event::Click, Proc{&Huebench::cboWallpaper_Click}},
    {"chkThreeD", Event::Click, Proc{&Huebench::chkThreeD_Click}},
    {"chkShadow", Event::Click, Proc{&Huebench::chkShadow_Click}},
};

void bindControl(rt::Control& c, const Binding& b, Huebench* m) {
    rt::IndexHandler* slot = nullptr;
    switch (b.event) {
    case Event::Click: slot = &c.onClick; break;
    case Event::FocusIn: slot = &c.onFocusIn; break;
    case Event::FocusOut: slot = &c.onFocusOut; break;
    case Event::KeyDown:
        c.onKeyDown = [m, p = std::get<KeyProc>(b.procedure)](int16_t& i, int16_t& k, int16_t& s) { (m->*p)(i, k, s); };
        return;
    default: return;
    }
    if (const Proc* p = std::get_if<Proc>(&b.procedure)) *slot = [m, p = *p](int16_t&) { (m->*p)(); };
    else *slot = [m, p = std::get<IndexProc>(b.procedure)](int16_t& i) { (m->*p)(i); };
}

}  // namespace

void BindEventProcedures(rt::Form& form, const std::string& settingsPath) {
    auto module = std::make_shared<Huebench>(form);
    module->settingsPath = settingsPath;
    Huebench* m = module.get();
    for (const Binding& b : kBindings) {
        if (b.event == Event::Load) {
            form.onLoad = [m, p = std::get<Proc>(b.procedure)] { (m->*p)(); };
        } else if (b.event == Event::Unload) {
            form.onUnload = [m, p = std::get<IndexProc>(b.procedure)](int16_t& cancel) { (m->*p)(cancel); };
        } else {
            for (const auto& c : form.controls())
                if (c->name() == b.control) bindControl(*c, b, m);
        }
    }
    form.attachment = module;
}

}  // namespace editor
