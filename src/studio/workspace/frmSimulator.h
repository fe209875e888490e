// The simulator window: a built program running on the simulated calculator.
#pragma once

#include "studio/workspace/ChildWindow.h"

namespace qor::studio {

class frmSimulator : public ChildWindow {
    Q_OBJECT
public:
    // Opens (or reuses) the window on program; model89 picks the TI-89, else the TI-92 Plus.
    static frmSimulator* open(frmMain* main, const QString& program, bool model89);
    explicit frmSimulator(frmMain* main);
};

}  // namespace qor::studio
