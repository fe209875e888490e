// Runs one build at a time off the user-interface thread; a request while one runs is ignored.
#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/build/DebugInfo.h"
#include "core/build/LineTable.h"
#include "core/project/Project.h"
#include "core/project/Snapshot.h"
#include "core/project/UserInterface.h"

namespace qor::studio {

struct BuildResult {
    bool ok = false;
    std::string program89;  // full paths of the program files written, empty when none
    std::string program92;
    std::vector<std::string> data89;  // map files written beside them, per model
    std::vector<std::string> data92;
    LineTable lines;  // code addresses to module and source line, for crash reports
    std::vector<uint32_t> displayMacros;  // code of the lines that show a frame (budget meter)
    DebugInfo debug;                      // frames and publics for the debugger, beside lines
};

// The whole build: compile, assemble, write the calculator files into folder.
using BuildFunction =
    std::function<BuildResult(const Project& project, const std::string& folder, BuildOutput& out)>;

class BuildRunner : public QObject {
    Q_OBJECT
public:
    explicit BuildRunner(QObject* parent = nullptr);
    ~BuildRunner() override;

    void setBuildFunction(BuildFunction fn) { build_ = std::move(fn); }
    bool hasBuildFunction() const { return static_cast<bool>(build_); }
    // True while a build runs.
    bool Compiling() const { return compiling_; }

    // Starts a build of the snapshot; returns false (and does nothing) while one runs.
    bool start(std::unique_ptr<Project> snapshot, std::string folder,
               std::shared_ptr<BuildOutput> out);
    // Blocks until the running build, if any, has finished.
    void wait();

signals:
    void finished(const qor::studio::BuildResult& result);

private:
    BuildFunction build_;
    bool compiling_ = false;
    QFutureWatcher<BuildResult> watcher_;
};

}  // namespace qor::studio

Q_DECLARE_METATYPE(qor::studio::BuildResult)
