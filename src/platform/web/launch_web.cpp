// Starting programs, as the local services ask for it, in a page: there are no programs,
// but the system opener's two jobs have a browser form. An address opens in a new tab
// (the services have checked it is http or https); a saved picture becomes a download.
#include "platform/services/launch.h"
#include "platform/web/page.h"

namespace engine {

bool launchDetached(const std::vector<std::string>& argv, std::string* error) {
    if (argv.size() == 2 && argv[0] == "xdg-open" && vorsilt_js_open(argv[1].c_str()) == 0) return true;
    if (error) *error = "the page cannot open " + (argv.size() > 1 ? argv.back() : std::string("that"));
    return false;
}

// A page starts no programs: what would run in one waits for the next start instead.
bool ChildProcess::start(const std::vector<std::string>&, std::string* error) {
    if (error) *error = "a page starts no programs";
    return false;
}
bool ChildProcess::ended(int&) { return false; }
void ChildProcess::letGo() { id_ = 0; }
ChildProcess::~ChildProcess() = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    id_ = other.id_;
    other.id_ = 0;
    return *this;
}
std::string ownProgram() { return {}; }

Launcher defaultLauncher() {
    return [](const std::vector<std::string>& argv, std::string* error) { return launchDetached(argv, error); };
}

}  // namespace engine
