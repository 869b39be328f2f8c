#include "web/web_module_loader.h"

#include "common/module_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace brimlo::gui {

namespace {

constexpr const char* kModuleName = "libbrimlo_web.so";

struct ModuleState {
    bool tried = false;
    CreateWebPane create = nullptr;
    QString error;
};

ModuleState& state() {
    static ModuleState s;
    return s;
}

void load(ModuleState& s) {
    s.tried = true;
    // The engine shares its OpenGL contexts. Set here, just before the
    // engine's libraries load, and not before the application exists:
    // there it would make Qt create a context (and load the GL driver) at
    // every start, for pages that come later if at all. No context of ours
    // exists before this one, so nothing misses the sharing.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QStringList candidates;
    if (qEnvironmentVariableIsSet("BRIMLO_WEB_MODULE")) {
        candidates.append(qEnvironmentVariable("BRIMLO_WEB_MODULE"));
    } else {
#ifdef BRIMLO_WEB_MODULE
        candidates = moduleCandidates(kModuleName, BRIMLO_WEB_MODULE);
#else
        candidates = moduleCandidates(kModuleName, nullptr);
#endif
    }
    QStringList errors;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            errors.append(path + QStringLiteral(": no such file"));
            continue;
        }
        QLibrary library(path);
        if (auto f = reinterpret_cast<CreateWebPane>(library.resolve(kCreateWebPaneSymbol))) {
            // Kept loaded for the rest of the run: the panes' code lives there.
            s.create = f;
            return;
        }
        errors.append(library.errorString());
    }
    s.error = errors.join(QStringLiteral("; "));
}

} // namespace

WebPane* WebModuleLoader::createPane(QWidget* parent, const WebPaneEvents& events, QString* error) {
    ModuleState& s = state();
    if (!s.tried)
        load(s);
    if (!s.create) {
        if (error)
            *error = s.error;
        return nullptr;
    }
    return s.create(parent, &events);
}

bool WebModuleLoader::loaded() {
    return state().create != nullptr;
}

} // namespace brimlo::gui
