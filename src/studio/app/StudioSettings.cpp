// Settings store on QSettings.
#include "studio/app/StudioSettings.h"

#include <QSettings>

namespace qor::studio {

namespace {
// Joins section and key with a slash, so each section becomes a QSettings group; ("Options",
// "AutoIndent") gives "Options/AutoIndent".
QString Key(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}
}  // namespace

// A key that was never written yields an invalid QVariant and so nullopt; any stored value comes
// back as its text.
std::optional<std::string> QtSettingsStore::Get(const std::string& section,
                                                const std::string& key) const {
    // Each call opens its own QSettings under the same organisation and application names, so Get
    // and Set reach one store without the class holding any state.
    QSettings s(QStringLiteral("QOR"), QStringLiteral("QOR Studio"));
    const QVariant v = s.value(Key(section, key));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QtSettingsStore::Set(const std::string& section, const std::string& key,
                          const std::string& value) {
    QSettings s(QStringLiteral("QOR"), QStringLiteral("QOR Studio"));
    s.setValue(Key(section, key), QString::fromStdString(value));
}

StudioOptions LoadStudioOptions(const SettingsStore& store) {
    StudioOptions o;
    // The shared options are loaded first through the base-class slice; only then are the studio's
    // own keys read on top of them.
    static_cast<StoredOptions&>(o) = LoadOptions(store);
    o.EmulatorCommand = store.Get("Options", "EmulatorCommand").value_or(std::string());
    // Only the exact text "False" turns auto-indent off; a missing key or any other text leaves it
    // on.
    o.AutoIndent = store.Get("Options", "AutoIndent").value_or("True") != "False";
    // Only the exact text "Last" turns reopening on; a missing key or "Empty" leaves it off,
    // matching what StoreStudioOptions writes.
    o.OpenLastProject = store.Get("Options", "Startup").value_or(std::string()) == "Last";
    o.LastProject = store.Get("Settings", "LastProject").value_or(std::string());
    return o;
}

void StoreStudioOptions(SettingsStore& store, const StudioOptions& o) {
    StoreOptions(store, o);
    store.Set("Options", "EmulatorCommand", o.EmulatorCommand);
    store.Set("Options", "AutoIndent", o.AutoIndent ? "True" : "False");
    store.Set("Options", "Startup", o.OpenLastProject ? "Last" : "Empty");
    store.Set("Settings", "LastProject", o.LastProject);
}

}  // namespace qor::studio
