// One build at a time on a worker thread; the result comes back on the owner's thread.
#include "studio/workspace/BuildRunner.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace qor::studio {

// The watcher's finished signal arrives on the thread that owns this object, so compiling_ is
// cleared and finished is emitted there, after which start accepts a new build.
BuildRunner::BuildRunner(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<BuildResult>::finished, this, [this] {
        compiling_ = false;
        emit finished(watcher_.result());
    });
}

// Waiting here keeps the worker from running on after the watcher and the build function it copied
// are gone.
BuildRunner::~BuildRunner() { wait(); }

bool BuildRunner::start(std::unique_ptr<Project> snapshot, std::string folder,
                        std::shared_ptr<BuildOutput> out) {
    if (compiling_ || !build_) return false;
    compiling_ = true;
    // The lambda handed to QtConcurrent::run must be copyable, so the snapshot moves into a
    // shared_ptr that the worker holds for the whole build.
    std::shared_ptr<Project> project(std::move(snapshot));
    watcher_.setFuture(QtConcurrent::run([fn = build_, project, folder = std::move(folder), out] {
        // An exception from the build function becomes an error line on out and a default
        // BuildResult with ok false, so finished is still emitted.
        try {
            return fn(*project, folder, *out);
        } catch (const std::exception& e) {
            out->Ekle(std::string("Internal error: ") + e.what(), KindError);
        } catch (...) {
            out->Ekle("Internal error", KindError);
        }
        return BuildResult{};
    }));
    return true;
}

void BuildRunner::wait() { watcher_.waitForFinished(); }

}  // namespace qor::studio
