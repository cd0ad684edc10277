#include "rt/design.h"

#include <stdexcept>

namespace rt {

namespace {
std::unique_ptr<Control> makeControl(const ControlDesign& d) {
    switch (d.kind) {
    case ControlKind::Label: {
        auto c = std::make_unique<Label>(d.name, d.index);
        c->alignment = d.align;
        c->border = d.border;
        return c;
    }
    case ControlKind::ListBox: return std::make_unique<ListBox>(d.name, d.index);
    case ControlKind::ComboBox: return std::make_unique<ComboBox>(d.name, d.index);
    case ControlKind::Frame: return std::make_unique<Frame>(d.name, d.index);
    case ControlKind::PictureBox: {
        auto c = std::make_unique<PictureBox>(d.name, d.index);
        c->border = d.border;
        return c;
    }
    case ControlKind::CommandButton: {
        auto c = std::make_unique<CommandButton>(d.name, d.index);
        c->isDefault = d.isDefault;
        c->isCancel = d.isCancel;
        return c;
    }
    case ControlKind::CheckBox: return std::make_unique<CheckBox>(d.name, d.index);
    }
    throw std::logic_error("unknown control kind");
}
}  // namespace

std::unique_ptr<Form> createForm(const FormDesign& design) {
    auto form = std::make_unique<Form>(design.name);
    form->caption = design.caption;
    form->borderStyle = design.borderStyle;
    form->controlBox = design.controlBox;
    form->minButton = design.minButton;
    form->maxButton = design.maxButton;
    form->setTop(design.top);
    form->setLeft(design.left);
    form->setSize(design.height, design.width);
    form->setBackColor(design.backColor);
    form->setForeColor(design.foreColor);
    for (const ControlDesign& d : design.controls) {
        auto c = makeControl(d);
        c->setBounds(d.top, d.left, d.height, d.width);
        c->setCaption(d.caption);
        c->setTabIndex(d.tabIndex);
        c->setTabStop(d.tabStop);
        c->setBackColor(d.backColor);
        c->setForeColor(d.foreColor);
        Frame* container = nullptr;
        if (!d.container.empty()) {
            container = dynamic_cast<Frame*>(form->find(d.container));
            if (!container) throw std::logic_error("no frame " + d.container + " for " + d.name);
        }
        form->add(std::move(c), container);
    }
    return form;
}

}  // namespace rt
