#pragma once
// The engine's log: plain lines. Game code writes exactly the lines its rules name.
#include <functional>
#include <string>
#include <vector>

namespace engine {

void logLine(const std::string& line);

// Where lines go: stderr by default. Returns the previous sink.
using LogSink = std::function<void(const std::string&)>;
LogSink setLogSink(LogSink sink);

// Collects every line written while it lives (tests, the simulator's quiet mode).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    int count(const std::string& fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

}  // namespace engine
