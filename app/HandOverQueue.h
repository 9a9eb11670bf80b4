// Files handed over from the desktop, taken one at a time. Loading one may run a modal loop (a question,
// an error box) in which further hand-overs arrive; they are not loaded inside it, where each would open
// its box over the last and be answered in the reverse order, but after it, and only the newest: each
// file sets the whole mix, so one that another would replace at once is not loaded at all.
#pragma once

#include <functional>
#include <optional>
#include <string>

class HandOverQueue {
public:
    using Load = std::function<void(const std::string& path)>;

    explicit HandOverQueue(Load load) : mLoad(std::move(load)) {}

    // Loads `path` now, or, while a load is in progress (this is called from within it), keeps it as the
    // next file to load, in place of any kept before. Returns once the outermost load and every file kept
    // meanwhile are done.
    void Offer(const std::string& path);
    // Forgets the file kept and loads nothing more (the panel is going).
    void Stop();

    bool Loading() const { return mLoading; }
    const std::optional<std::string>& Waiting() const { return mWaiting; }

private:
    Load mLoad;
    std::optional<std::string> mWaiting;
    bool mLoading = false;
    bool mStopped = false;
};
