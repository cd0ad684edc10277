// Empty event procedures until the editor's own land.
#include "editor/huebench.h"

namespace editor {

void Huebench::Form_Load() {}
void Huebench::Form_Unload(int16_t&) {}
void Huebench::lstColorElement_Click() {}
void Huebench::picFColor_Click(int16_t&) {}
void Huebench::picFColor_FocusIn(int16_t&) {}
void Huebench::picFColor_KeyDown(int16_t&, int16_t&, int16_t&) {}
void Huebench::picFColor_FocusOut(int16_t&) {}
void Huebench::picBColor_Click(int16_t&) {}
void Huebench::picBColor_FocusIn(int16_t&) {}
void Huebench::picBColor_KeyDown(int16_t&, int16_t&, int16_t&) {}
void Huebench::picBColor_FocusOut(int16_t&) {}
void Huebench::cmdOK_Click() {}
void Huebench::cmdCancel_Click() {}
void Huebench::cmdDefault_Click() {}
void Huebench::cboWallpaper_Click() {}
void Huebench::chkThreeD_Click() {}
void Huebench::chkShadow_Click() {}
void Huebench::ApplyDialogColors() {}

}  // namespace editor
