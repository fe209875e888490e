// Link on libticalcs / libticables / libtifiles: probing, opening, identifying and sending, with
// the libraries' error numbers turned into the failures the sender knows.
#include "link/tilibs/TiLink.h"

// The headers are C99: `restrict` is spelled the C++ compilers' way while they are read.
#define restrict __restrict
#include <ticalcs.h>
#undef restrict

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "link/tilibs/DeviceAccess.h"

namespace qor::link {

namespace {

// Error numbers of the libraries that the sender treats apart (the rest keep their text).
constexpr int kReadTimeout = 4;
constexpr int kWriteTimeout = 6;
constexpr int kNoCableFound = 50;
constexpr int kAborted = 256;
constexpr int kNoCalculator = 281;  // the probe found no calculator (the library has no text)
constexpr int kRefused = 263;
// Each of these groups is mapped to one failure kind by Failure, whichever member code came back.
constexpr std::array<int, 3> kOutOfMemory = {273, 305, 401};
constexpr std::array<int, 2> kLocked = {309, 353};
// Opening the device failed: serial, USB and parallel nodes, usbfs.
constexpr std::array<int, 15> kOpenFailed = {35, 36, 37, 38, 39, 42, 43, 44,
                                             45, 46, 47, 48, 49, 9,  10};

// Linear search over a small fixed list of library error codes.
template <std::size_t N>
bool In(const std::array<int, N>& codes, int code) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

// Every message from the four library domains comes here, whatever its level, and is printed only
// when QOR_LINK_LOG is in the environment.
void LogHandler(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    if (std::getenv("QOR_LINK_LOG"))
        std::fprintf(stderr, "%s: %s\n", domain ? domain : "link", message ? message : "");
}

// std::call_once lets any number of TiLink objects, made on any threads, initialize the libraries
// only once. The log handlers are installed before the libraries' init calls, so messages from
// initialization are filtered too.
void InitLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* domain : {"ticables", "ticalcs", "tifiles", "ticonv"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL |
                                                          G_LOG_FLAG_RECURSION),
                              LogHandler, nullptr);
        ticables_library_init();
        tifiles_library_init();
        ticalcs_library_init();
    });
}

// The library's text for code on one line: "Msg: x\nCause: y" becomes "x (y)".
std::string ErrorText(int code) {
    char* raw = nullptr;
    // The three libraries are asked in turn. raw is cleared after each failed lookup so that only
    // a text from a successful one is used and freed.
    if (ticalcs_error_get(code, &raw) != 0 || !raw) {
        raw = nullptr;
        if (ticables_error_get(code, &raw) != 0 || !raw) {
            raw = nullptr;
            if (tifiles_error_get(code, &raw) != 0) raw = nullptr;
        }
    }
    std::string text = raw ? raw : "";
    if (raw) g_free(raw);
    std::string msg, cause;
    std::size_t start = 0;
    // "<=" lets the segment after the last newline be read too. "Msg: x\nCause: y" gives msg "x"
    // and cause "y", so the result is "x (y) [error N]". Empty lines, such as one after a trailing
    // newline, add nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Msg: ", 0) == 0) line.erase(0, 5);
        if (line.rfind("Cause: ", 0) == 0) {
            cause += line.substr(7);
        } else if (!line.empty()) {
            msg += (msg.empty() ? "" : " ") + line;
        }
    }
    while (!cause.empty() && cause.back() == ' ') cause.pop_back();
    // A code none of the libraries knows, such as kNoCalculator, still yields "link error [error
    // 281]".
    if (msg.empty()) msg = "link error";
    return msg + (cause.empty() ? "" : " (" + cause + ")") + " [error " + std::to_string(code) +
           "]";
}

// Maps each library model this program accepts to its own model and a display name. Several
// library models share Ti89 or Ti92Plus.
struct ModelName {
    ::CalcModel library;
    qor::CalcModel ours;
    const char* name;
};
constexpr std::array<ModelName, 5> kModels = {{
    {CALC_TI89, qor::CalcModel::Ti89, "TI-89"},
    {CALC_TI89T, qor::CalcModel::Ti89, "TI-89 Titanium"},
    {CALC_TI89T_USB, qor::CalcModel::Ti89, "TI-89 Titanium"},
    {CALC_TI92P, qor::CalcModel::Ti92Plus, "TI-92 Plus"},
    {CALC_V200, qor::CalcModel::Ti92Plus, "Voyage 200"},
}};

class TiLink;
// The link whose transfer runs on this thread: the libraries' progress callbacks take no
// argument, so they find their link here.
thread_local TiLink* tCurrent = nullptr;

class TiLink : public Link {
public:
    // The libraries call every update hook, so all are given no-op bodies. Only pbar does work: it
    // forwards to the link sending on this thread.
    TiLink() {
        InitLibraries();
        update_.start = update_.stop = update_.refresh = update_.label = [] {};
        update_.pbar = [] {
            if (tCurrent) tCurrent->ReportProgress();
        };
    }
    ~TiLink() override { Close(); }

    // The probe table is indexed [cable model][port]. Only names listed in kCableKinds that the
    // library turns into a valid model are reported, and only ports 1 up to both kMaxPort and
    // PORT_MAX.
    std::vector<Cable> ProbeCables() override {
        std::vector<Cable> found;
        int** table = nullptr;
        ticables_probing_do(&table, 5, PROBE_ALL);
        if (!table) return found;
        for (const CableKind& kind : kCableKinds) {
            const CableModel model = ticables_string_to_model(std::string(kind.name).c_str());
            if (model <= CABLE_NUL || model >= CABLE_MAX) continue;
            for (int port = 1; port <= kMaxPort && port < PORT_MAX; ++port)
                if (table[model][port]) found.push_back({std::string(kind.name), port});
        }
        ticables_probing_finish(&table);
        return found;
    }

    // A cancelled link refuses at once. Otherwise any earlier cable and calculator handles are
    // released first, so opening again on the same object replaces them.
    LinkResult Open(const Cable& cable, int timeoutTenths) override {
        if (cancelled_) return Aborted();
        Close();
        cableInfo_ = cable;
        cableModel_ = ticables_string_to_model(cable.name.c_str());
        if (cableModel_ <= CABLE_NUL || cable.port < 1 || cable.port > kMaxPort)
            return {LinkFailure::Other, "unknown cable " + cable.Label()};
        cable_ = ticables_handle_new(cableModel_, static_cast<CablePort>(cable.port));
        if (!cable_) return {LinkFailure::Other, "the link library has no " + cable.name};
        ticables_options_set_timeout(cable_, static_cast<unsigned>(timeoutTenths));
        // Open errors go through OpenFailure, which looks at the device to tell a missing cable
        // from one the user may not open.
        if (const int err = ticables_cable_open(cable_)) return OpenFailure(err);
        cableOpen_ = true;
        return {};
    }

    LinkResult Identify(Connected& out) override {
        if (cancelled_) return Aborted();
        if (!cable_ || !cableOpen_) return {LinkFailure::Other, "the cable is not open"};
        // The probe asks for each model in turn: a short wait each keeps "nobody there" quick.
        ::CalcModel model = CALC_NONE;
        const unsigned timeout = ticables_get_timeout(cable_);
        // The original timeout is put back before the error check, so a failed probe leaves the
        // cable's setting as it was.
        ticables_options_set_timeout(cable_, std::min(timeout, 10u));
        const int err = cableModel_ == CABLE_USB ? ticalcs_probe_usb_calc(cable_, &model)
                                                 : ticalcs_probe_calc(cable_, &model);
        ticables_options_set_timeout(cable_, timeout);
        if (err) return Failure(err);
        const ModelName* known = nullptr;
        // No break: the last matching row wins, and the rows have distinct library models.
        for (const ModelName& m : kModels)
            if (m.library == model) known = &m;
        if (!known) {
            const char* name = ticalcs_model_to_string(model);
            return {LinkFailure::NotSupported,
                    std::string("The calculator on the ") + cableInfo_.Label() + " is a " +
                        (name ? name : "calculator of another kind") +
                        "; these programs run on the TI-89, TI-92 Plus and Voyage 200 only."};
        }
        // The calculator handle opens the cable again when it is attached.
        ticables_cable_close(cable_);
        // Cleared so that Close does not close the cable again; from here on the calculator handle
        // is what holds it, through attach.
        cableOpen_ = false;
        calc_ = ticalcs_handle_new(model);
        if (!calc_) return {LinkFailure::Other, "the link library cannot talk to this model"};
        ticalcs_update_set(calc_, &update_);
        // If attach fails, attached_ stays false, so Close deletes both handles without detaching.
        if (const int e = ticalcs_cable_attach(calc_, cable_)) return OpenFailure(e);
        attached_ = true;
        if (const int e = ticalcs_calc_isready(calc_)) return Failure(e);
        model_ = model;
        out = {known->ours, known->name};
        return {};
    }

    LinkResult Send(const CalcVariable& variable, const std::string& folder,
                    const LinkProgress& progress) override {
        if (cancelled_) return Aborted();
        if (!calc_ || !attached_) return {LinkFailure::Other, "no calculator is connected"};
        // The variable is sent as a regular file holding one entry. Folder and names are cut to
        // fit the fixed buffers by snprintf.
        FileContent* content = tifiles_content_create_regular(model_);
        VarEntry* entry = tifiles_ve_create_alloc_data(variable.image.size());
        if (!content || !entry) {
            if (entry) tifiles_ve_delete(entry);
            if (content) tifiles_content_delete_regular(content);
            return {LinkFailure::Other, "out of memory on this computer"};
        }
        std::snprintf(content->default_folder, sizeof content->default_folder, "%s",
                      folder.c_str());
        std::snprintf(entry->folder, sizeof entry->folder, "%s", folder.c_str());
        std::snprintf(entry->name, sizeof entry->name, "%s", variable.name.c_str());
        entry->type = variable.type;
        entry->attr = ATTRB_NONE;
        entry->size = static_cast<uint32_t>(variable.image.size());
        std::memcpy(entry->data, variable.image.data(), variable.image.size());
        tifiles_content_add_entry(content, entry);  // the content owns the entry now

        // progress_ and tCurrent are set only while the library sends, so pbar callbacks during
        // ticalcs_calc_send_var reach this link's ReportProgress. Both are cleared before the
        // result is looked at.
        progress_ = &progress;
        tCurrent = this;
        const int err = ticalcs_calc_send_var(calc_, MODE_NORMAL, content);
        tCurrent = nullptr;
        progress_ = nullptr;
        tifiles_content_delete_regular(content);
        if (err) return Failure(err);
        // A last call with the full size means the caller sees completion even when the library's
        // counters never reached their maximum.
        if (progress)
            progress(static_cast<long>(variable.image.size()),
                     static_cast<long>(variable.image.size()));
        return {};
    }

    // cancelled_ is atomic so another thread may call this during a transfer. It is never cleared
    // here, so each later Open, Identify or Send returns Aborted.
    void Cancel() override {
        cancelled_ = true;
        update_.cancel = 1;
    }

    // The calculator is detached and deleted before the cable handle it uses. Pointers and flags
    // are reset, so calling this again, or from the destructor, does nothing.
    void Close() override {
        if (calc_) {
            if (attached_) ticalcs_cable_detach(calc_);
            ticalcs_handle_del(calc_);
            calc_ = nullptr;
            attached_ = false;
        }
        if (cable_) {
            if (cableOpen_) ticables_cable_close(cable_);
            ticables_handle_del(cable_);
            cable_ = nullptr;
            cableOpen_ = false;
        }
    }

    // Counter 1 is preferred. Counter 2 is used only when max1 is zero, and nothing is reported
    // when both maxima are zero.
    void ReportProgress() {
        if (!progress_ || !*progress_) return;
        if (update_.max1 > 0) {
            (*progress_)(update_.cnt1, update_.max1);
        } else if (update_.max2 > 0) {
            (*progress_)(update_.cnt2, update_.max2);
        }
    }

private:
    LinkResult Aborted() const { return {LinkFailure::Aborted, ErrorText(kAborted)}; }

    // A cancel turns every code into Aborted. After that, timeouts and a missing calculator map to
    // NoAnswer and the listed groups to their kinds; anything else is Other, keeping its text.
    LinkResult Failure(int code) const {
        if (cancelled_ || code == kAborted) return Aborted();
        const std::string text = ErrorText(code);
        if (code == kReadTimeout || code == kWriteTimeout || code == kNoCalculator)
            return {LinkFailure::NoAnswer, text};
        if (code == kNoCableFound) return {LinkFailure::NoCable, text};
        if (In(kOutOfMemory, code)) return {LinkFailure::OutOfMemory, text};
        if (code == kRefused || In(kLocked, code)) return {LinkFailure::Refused, text};
        return {LinkFailure::Other, text};
    }

    // A refused open is told apart by looking at the device itself: missing, or not ours to
    // open.
    LinkResult OpenFailure(int code) const {
        // For USB cables every calculator device on the system is checked, whatever the port.
        // Serial and parallel port 1 map to the node ending in 0. Other cable models stay Usable
        // and so end as Other.
        if (!In(kOpenFailed, code)) return Failure(code);
        DeviceState state = DeviceState::Usable;
        const int index = cableInfo_.port - 1;
        switch (cableModel_) {
            case CABLE_SLV:
            case CABLE_USB:
                state = UsbCalculatorDevices("/sys/bus/usb/devices", "/dev/bus/usb", CanOpenNode);
                break;
            case CABLE_GRY:
            case CABLE_BLK:
                state = PortNode("/dev/ttyS" + std::to_string(index), CanOpenNode);
                break;
            case CABLE_PAR:
                state = PortNode("/dev/parport" + std::to_string(index), CanOpenNode);
                break;
            default:
                break;
        }
        const std::string text = ErrorText(code);
        if (state == DeviceState::Absent) return {LinkFailure::NoCable, text};
        if (state == DeviceState::Denied) return {LinkFailure::Permission, text};
        return {LinkFailure::Other, text};
    }

    // Passed to the calculator handle by pointer in Identify, so it must live as long as calc_.
    // Its cancel field is how Cancel reaches a running transfer.
    CalcUpdate update_{};
    std::atomic<bool> cancelled_ = false;
    const LinkProgress* progress_ = nullptr;
    Cable cableInfo_;
    CableModel cableModel_ = CABLE_NUL;
    // cable_ and calc_ are owned here and released only in Close. cableOpen_ and attached_ record
    // which of the close or detach steps are still owed.
    CableHandle* cable_ = nullptr;
    bool cableOpen_ = false;
    CalcHandle* calc_ = nullptr;
    bool attached_ = false;
    ::CalcModel model_ = CALC_NONE;
};

}  // namespace

std::unique_ptr<Link> MakeTiLink() { return std::make_unique<TiLink>(); }

}  // namespace qor::link
