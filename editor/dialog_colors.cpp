// ApplyDialogColors: the dialog's own two colours on its own controls. The
// sample, the wallpaper box and the swatches keep theirs.
#include "editor/huebench.h"

namespace editor {

void Huebench::ApplyDialogColors() {
    for (rt::CommandButton* button : {&cmdOK, &cmdCancel, &cmdDefault}) button->setBackColor(DialogBackColor);

    auto colour = [this](auto& target) {
        target.setForeColor(DialogForeColor);
        target.setBackColor(DialogBackColor);
    };
    colour(lstColorElement);
    colour(chkThreeD);
    colour(chkShadow);
    colour(lblWallpaper);
    colour(fraBC);
    colour(fraFC);
    colour(frmHuebench);
    colour(lblColorElement);
}

}  // namespace editor
