// Where the documentation and examples that ship with the program are.
#include "studio/app/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qor::studio {

QString FindDataFolder(const QString& programFolder, const QString& name) {
    // Installed programs sit in <prefix>/bin; the build tree's one level deeper (src/studio,
    // tests/studio), and its share folder is made by the build.
    for (const char* up : {"/..", "/../.."}) {
        const QString folder =
            programFolder + QLatin1String(up) + QStringLiteral("/share/qor-studio/") + name;
        if (QFileInfo(folder).isDir()) return QDir::cleanPath(folder);
    }
    return {};
}

QString DataFolder(const QString& name) {
    return FindDataFolder(QCoreApplication::applicationDirPath(), name);
}

}  // namespace qor::studio
