// Simulator window.
#include "studio/workspace/frmSimulator.h"

#include "studio/workspace/frmMain.h"

namespace qor::studio {

frmSimulator::frmSimulator(frmMain* main) : ChildWindow(main) {}

frmSimulator* frmSimulator::open(frmMain* main, const QString&, bool) {
    main->status(1, QObject::tr("The calculator simulator is not part of this build."));
    return nullptr;
}

}  // namespace qor::studio
