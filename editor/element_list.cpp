// lstColorElement_Click: shows the selected element's colours in the sample
// and moves the swatch marks to them. It changes no setting.
#include "editor/choice_tables.h"
#include "editor/huebench.h"
#include "rt/error.h"
#include "rt/program.h"

namespace editor {

int16_t Huebench::selectedElement() const {
    const int16_t i = lstColorElement.selectedIndex();
    if (i < 0 || i >= kElementCount) rt::raiseError(rt::errSubscriptOutOfRange);
    return ElementIndex[i];
}

void Huebench::lstColorElement_Click() {
    const rt::AppearanceTable& appearance = rt::ScreenAppearance();
    const int16_t i = lstColorElement.selectedIndex();
    const int16_t element = selectedElement();
    const bool dialogBox = kElements[i].elementIndex == kDialogBoxElement;

    int16_t back = 0;
    if (!kElements[i].hasBackColor) {
        fraBC.setVisible(false);
        lblSample.setBackColor(frmHuebench.backColor());
    } else {
        fraBC.setVisible(true);
        back = dialogBox ? DialogBackColor : appearance.read(static_cast<int16_t>(element - 1));
        lblSample.setBackColor(back);
    }

    int16_t fore = 0;
    if (dialogBox) {
        ApplyDialogColors();
        fore = DialogForeColor;
    } else {
        fore = appearance.read(element);
    }
    lblSample.setForeColor(fore);

    for (Layer layer : {Layer::Fore, Layer::Back}) {
        clearSwatch(swatch(layer, markedSwatch(layer)));
    }
    ForeSwatch = fore;
    markSwatch(swatch(Layer::Fore, ForeSwatch));
    BackSwatch = back;
    markSwatch(swatch(Layer::Back, BackSwatch));
}

}  // namespace editor
