// SPDX-License-Identifier: LGPL-2.1-or-later
// A progress line on standard error, redrawn in place while a long call runs,
// shown only when standard error is a terminal. All of the tool's writes to
// standard error during such a call go through it, so that lines printed in
// between do not tear the progress line.
#ifndef TESSALY_STATUS_LINE_HPP
#define TESSALY_STATUS_LINE_HPP

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tessaly {

class StatusLine {
public:
    using Describe = std::function<std::string()>;

    // `describe` gives the text of the line; it is asked again five times a
    // second from a thread of the status line, and an empty text takes the
    // line away. Without a terminal, or without `describe`, there is no line
    // and no thread. A terminal without a TERM that can erase a line (none,
    // or "dumb") gets plain carriage returns and blanks.
    explicit StatusLine(Describe describe = {});
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Prints one whole line on standard error, above the progress line.
    void printLine(const std::string& line);

    // Stops the redrawing; on a terminal the last text stays as a line of its own.
    void finish(const std::string& lastText);

    // Whether standard error is a terminal, where the line is shown.
    static bool onTerminal();

private:
    void run();
    void drawLocked(const std::string& text);
    void clearLocked();

    Describe describe_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    const bool plain_;               // no escape sequences
    std::size_t shownLength_ = 0;    // what the line covers now; 0 when it is not shown
    std::thread ticker_;
};

}  // namespace tessaly

#endif  // TESSALY_STATUS_LINE_HPP
