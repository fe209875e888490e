// Adds the wizards' commands to the main window.
#pragma once

namespace qor::studio {

class frmMain;

void RegisterWizards(frmMain& main);

}  // namespace qor::studio
