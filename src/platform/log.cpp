/*
 * Sends each log line to one process-wide sink, which a LogCapture replaces for its lifetime;
 * nested captures must end in reverse order of creation, since each puts back the sink it found.
 */
#include "platform/log.h"

#include <cstdio>

namespace engine {
namespace {
LogSink& sink() {
    static LogSink s = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    return s;
}
}  // namespace

void logLine(const std::string& line) {
    // An empty sink drops the line, because calling an empty std::function would throw.
    if (sink()) sink()(line);
}

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

LogCapture::LogCapture() {
    previous_ = setLogSink([this](const std::string& line) { lines_.push_back(line); });
}
LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

int LogCapture::count(const std::string& fragment) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
