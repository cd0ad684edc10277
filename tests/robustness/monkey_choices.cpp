#include "robustness/monkey_choices.h"

#include "rt/internal/runtime.h"

namespace monkey {

namespace {

// Runs the recorder before the control's own Click procedure.
void wrapClick(rt::Control& c, std::function<void()> record) {
    c.onClick = [record = std::move(record), procedure = c.onClick](int16_t& index) {
        record();
        if (procedure) procedure(index);
    };
}

}  // namespace

void watchOkButton(rt::HeadlessSession& s, const std::shared_ptr<Choices>& choices) {
    s.call([&](rt::Runtime& runtime) {
        for (const auto& f : runtime.forms())
            if (f->name() == "frmHuebench")
                if (rt::Control* ok = f->find("cmdOK")) wrapClick(*ok, [choices] { choices->okClicked = true; });
    });
}

void watchMessageBox(rt::HeadlessSession& s, const std::shared_ptr<Choices>& choices) {
    s.call([&](rt::Runtime& runtime) {
        rt::Form* box = runtime.modalForm();
        // The box's attachment marks it as watched; the box itself uses none.
        if (!box || box->attachment) return;
        box->attachment = choices;
        for (const auto& c : box->controls())
            if (c->kind() == rt::ControlKind::CommandButton)
                wrapClick(*c, [choices, caption = rt::parseCaption(c->caption()).text] { choices->answer = caption; });
    });
}

}  // namespace monkey
