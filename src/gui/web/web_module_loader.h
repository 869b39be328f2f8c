#pragma once

#include "web/web_pane.h"

#include <QString>

namespace brimlo::gui {

// Loads the web module (libbrimlo_web.so next to the program) at the first
// pane asked for, never at start-up. BRIMLO_WEB_MODULE names another file.
class WebModuleLoader {
public:
    // A new pane, or null when there is no module: `error` then says why.
    static WebPane* createPane(QWidget* parent, const WebPaneEvents& events, QString* error = nullptr);
    // True once the module has been loaded into the process.
    static bool loaded();
};

} // namespace brimlo::gui
