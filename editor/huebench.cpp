#include "editor/huebench.h"

namespace editor {

namespace {
SwatchArray swatchArray(rt::Form& form, const char* name) {
    SwatchArray a{};
    for (int16_t k = 0; k < kSwatchCount; ++k) a[static_cast<size_t>(k)] = &form.control<rt::PictureBox>(name, k);
    return a;
}
}  // namespace

Huebench::Huebench(rt::Form& form)
    : frmHuebench(form),
      lblColorElement(form.control<rt::Label>("lblColorElement")),
      lstColorElement(form.control<rt::ListBox>("lstColorElement")),
      lblSample(form.control<rt::Label>("lblSample")),
      fraFC(form.control<rt::Frame>("fraFC")),
      picFColor(swatchArray(form, "picFColor")),
      fraBC(form.control<rt::Frame>("fraBC")),
      picBColor(swatchArray(form, "picBColor")),
      cmdOK(form.control<rt::CommandButton>("cmdOK")),
      cmdCancel(form.control<rt::CommandButton>("cmdCancel")),
      cmdDefault(form.control<rt::CommandButton>("cmdDefault")),
      lblWallpaper(form.control<rt::Label>("lblWallpaper")),
      cboWallpaper(form.control<rt::ComboBox>("cboWallpaper")),
      chkThreeD(form.control<rt::CheckBox>("chkThreeD")),
      chkShadow(form.control<rt::CheckBox>("chkShadow")) {}

}  // namespace editor
