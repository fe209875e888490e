// Adds the wizards' commands to the main window.
#pragma once

namespace qor::studio {

class MainWindow;

void RegisterWizards(MainWindow& main);

}  // namespace qor::studio
