// The link to a real calculator as the rest of the program sees it: find cables, open one, ask
// which calculator answers, send variables with progress, cancel. The implementation on the
// calculator community's link libraries lives in tilibs/; tests use a fake.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/calc/Model.h"
#include "core/calc/VariableFile.h"

namespace qor::link {

// The link cables that reach a TI-89, TI-92 Plus or Voyage 200, by the names the link library
// gives them (the names `qor send --cable` takes).
struct CableKind {
    std::string_view name;
    std::string_view description;
};
inline constexpr std::array<CableKind, 5> kCableKinds = {{
    {"SilverLink", "USB SilverLink cable"},
    {"DirectLink", "direct USB cable (TI-89 Titanium)"},
    {"GrayLink", "serial GrayLink cable"},
    {"BlackLink", "serial BlackLink cable"},
    {"Parallel", "parallel link cable"},
}};
inline constexpr int kMaxPort = 4;

// The row of kCableKinds whose name matches (case does not matter), or nullptr.
const CableKind* FindCableKind(std::string_view name);

// One cable the probe found (or the user named): its kind's name and the port (1 to 4).
struct Cable {
    std::string name;
    int port = 1;

    // "SilverLink on port 1".
    std::string Label() const;
    bool operator==(const Cable&) const = default;
};

// Why a link operation failed.
enum class LinkFailure {
    None,
    NoCable,       // the cable is not there
    Permission,    // the system refused to open the device
    NoAnswer,      // no calculator answered in time
    OutOfMemory,   // the calculator has no room for the variable
    Refused,       // the calculator refused the variable (locked or archived one in the way)
    Aborted,       // Cancel was called
    NotSupported,  // the calculator on the cable is not one of ours
    Other,
};

struct LinkResult {
    LinkFailure failure = LinkFailure::None;
    std::string message;  // the link library's own text, for the user

    bool Ok() const { return failure == LinkFailure::None; }
};

// The calculator that answered.
struct Connected {
    CalcModel model = CalcModel::Ti89;  // which program files it runs
    std::string name;                   // "TI-89 Titanium", "Voyage 200", ...
};

// Progress of the variable being sent: bytes done, bytes in all.
using LinkProgress = std::function<void(long done, long total)>;

class Link {
public:
    virtual ~Link() = default;
    // The cables present on this machine, in the order they should be offered.
    virtual std::vector<Cable> ProbeCables() = 0;
    // Opens cable; each later exchange gives up after timeoutTenths tenths of a second.
    virtual LinkResult Open(const Cable& cable, int timeoutTenths) = 0;
    // Asks which calculator is on the open cable.
    virtual LinkResult Identify(Connected& out) = 0;
    // Sends one variable into folder on the calculator, replacing one of the same name.
    virtual LinkResult Send(const CalcVariable& variable, const std::string& folder,
                            const LinkProgress& progress) = 0;
    // From any thread: the running or next operation ends with LinkFailure::Aborted.
    virtual void Cancel() = 0;
    virtual void Close() = 0;
};

// Where the Debian package of the link library puts the udev rule that lets the user at the
// machine open calculator cables.
inline constexpr std::string_view kUdevRulePath = "/lib/udev/rules.d/69-libticables2-8.rules";
inline constexpr std::string_view kUdevRulePackage = "libticables2-8";

}  // namespace qor::link
