// A main window with scripted message boxes and an in-memory settings store.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>

#include "core/project/ScriptedUserInterface.h"
#include "core/project/SettingsStore.h"
#include "studio/app/QtUserInterface.h"
#include "studio/workspace/MainWindow.h"
#include "studio/workspace/ModuleEditor.h"
#include "studio/workspace/ProjectExplorer.h"

namespace qor::studio::test {

// A successful build that wrote a TI-89 program.
inline BuildResult Built(const std::string& program89) {
    // Gives a scripted build function a successful result that names the written TI-89 program;
    // every other field keeps its default.
    BuildResult r;
    r.ok = true;
    r.program89 = program89;
    return r;
}

// Each test gets a new MainWindow bound to the in-memory settings store and the scripted user
// interface, so message boxes and prompts take their answers from ui's queues and are recorded
// there for checks.
class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // store and ui are declared before main, so they outlive the window that holds their
        // addresses.
        main = std::make_unique<MainWindow>(&store);
        main->setUserInterface(&ui);
        main->show();
        // An ASSERT here stops the test at once; mouse, focus and geometry checks need a window
        // that is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override {
        // Waits for any build still running on its thread before the window goes, so a build
        // function holding references to a test's locals never outlives them.
        main->buildRunner().wait();
        main.reset();
    }

    Project& project() { return main->project(); }

    // Puts an entry into the first free place, as the readers would.
    int addEntry(const std::string& name, FileKind kind) {
        // FreeEntry gives the index of the first unused slot; that index is the entry's id for
        // File and FindByName.
        const int n = project().FreeEntry();
        ProjectFile& f = project().File(n);
        f.Name = name;
        f.Kind = kind;
        f.FileName = name;
        // Tile and sprite data carry their own copy of the name, kept equal to the entry name the
        // way the readers leave it.
        if (kind == FileKind::Tile) f.Tile.name = name;
        if (kind == FileKind::Sprite) f.Sprite = SpriteData::New(name);
        return n;
    }

    std::string writeFile(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned; binary mode keeps line ends as given.
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path.toStdString();
    }

    MemorySettingsStore store;
    ScriptedUserInterface ui;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> main;
};

}  // namespace qor::studio::test
