#include "robustness/monkey_observation.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/huebench.h"
#include "rt/internal/runtime.h"

namespace monkey {

namespace {

// The corner mark, in code page 437.
constexpr uint8_t kMark[2][2] = {{0xDA, 0xBF}, {0xC0, 0xD9}};

rt::Form* mainForm(rt::Runtime& runtime) {
    for (const auto& f : runtime.forms())
        if (f->name() == "frmHuebench" && f->loaded()) return f.get();
    return nullptr;
}

SwatchState swatchState(const rt::Form& form, const rt::PictureBox& box) {
    SwatchState st;
    st.tabStop = box.tabStop();
    st.shown = box.shown();
    st.foreColor = box.foreColor();
    st.backColor = box.backColor();
    st.rect = form.controlRect(box);
    const auto& image = box.image();
    st.clear = true;
    for (const rt::Cell& c : image)
        if (c.ch != ' ') st.clear = false;
    if (image.size() == 4) {
        st.marked = true;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                if (image[static_cast<size_t>(r * 2 + c)].ch != kMark[r][c]) st.marked = false;
    }
    return st;
}

std::string controlName(const rt::Control* c) {
    if (!c) return "";
    return c->name() + (c->index() >= 0 ? "(" + std::to_string(c->index()) + ")" : "");
}

}  // namespace

Observation observe(rt::HeadlessSession& s) {
    Observation o;
    s.call([&](rt::Runtime& runtime) {
        o.modal = runtime.modalForm() != nullptr;
        o.popup = runtime.topPopup() != nullptr;
        o.formsHidden = runtime.formsHidden();
        if (rt::Form* active = runtime.activeForm())
            for (const auto& c : active->controls())
                if (c->shown()) o.targets.push_back(Target{c->name(), c->index(), active->controlRect(*c)});

        rt::Form* form = mainForm(runtime);
        if (!form || !form->attachment) return;
        o.formFound = true;
        const auto& m = *std::static_pointer_cast<editor::Huebench>(form->attachment);
        o.minimized = form->windowState() == rt::WindowState::Minimized;
        o.formVisible = form->visible();
        o.formRect = form->rect();

        o.foreSwatch = m.ForeSwatch;
        o.backSwatch = m.BackSwatch;
        o.settingsChanged = m.SettingsChanged;
        o.restoring = m.Restoring;
        o.dialogFore = m.DialogForeColor;
        o.dialogBack = m.DialogBackColor;
        o.element = m.lstColorElement.selectedIndex();
        for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) o.appearance[static_cast<size_t>(i)] = runtime.appearance().read(i);
        o.wallpaper = m.cboWallpaper.selectedIndex();
        o.threeDValue = m.chkThreeD.value();
        o.shadowValue = m.chkShadow.value();

        o.sampleFore = m.lblSample.foreColor();
        o.sampleBack = m.lblSample.backColor();
        o.formFore = form->foreColor();
        o.formBack = form->backColor();
        o.backFrameVisible = m.fraBC.visible();
        o.foreFrameCaption = m.fraFC.caption();
        o.backFrameCaption = m.fraBC.caption();
        o.focused = controlName(form->focused());
        o.focusedShown = !form->focused() || form->focused()->shown();
        for (size_t k = 0; k < editor::kSwatchCount; ++k) {
            o.foreSwatches[k] = swatchState(*form, *m.picFColor[k]);
            o.backSwatches[k] = swatchState(*form, *m.picBColor[k]);
        }
    });
    return o;
}

DirectoryContents readDirectory(const std::string& path) {
    DirectoryContents files;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace monkey
