// The project's change events as Qt signals: views connect to them instead of being refreshed by
// hand after every operation that adds, removes or renames a member.
#pragma once

#include <QObject>

#include "core/project/Project.h"

namespace qor::studio {

class ProjectEvents : public QObject, public ProjectObserver {
    Q_OBJECT
public:
    explicit ProjectEvents(Project& project, QObject* parent = nullptr);
    ~ProjectEvents() override;

    void ProjectChanged(const ProjectChange& change) override;

    // While a Hold lives (opening a project adds every member), membersChanged waits; it comes
    // once when the last Hold ends, with what the held changes touched.
    class Hold {
    public:
        explicit Hold(ProjectEvents& events);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ProjectEvents& events_;
    };

    // What a change means for the views that list members.
    struct Touched {
        bool memberList = false;  // a member came or went: the explorer lists them
        bool tiles = false;       // the tile lists of sprite and map editors
        bool sprites = false;     // the sprite lists of map editors
    };
    static Touched TouchedBy(const ProjectChange& change);

signals:
    // Every change, as it happens.
    void changed(const qor::ProjectChange& change);
    // The views to refresh after one change, or after the changes of a Hold.
    void membersChanged(bool memberList, bool tiles, bool sprites);

private:
    void release();

    Project& project_;
    int holds_ = 0;
    Touched pending_;
};

}  // namespace qor::studio
