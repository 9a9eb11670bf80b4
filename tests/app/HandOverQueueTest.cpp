// Files handed over while one is loading: never loaded inside its modal loop, only the newest after it.
#include "app/HandOverQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A load records its file and, while its question is up, lets the files in `arrive[file]` be handed over,
// as the modal loop of the question box delivers them.
struct Desk {
    std::vector<std::string> events;
    std::function<std::vector<std::string>(const std::string&)> arrive = [](const std::string&) {
        return std::vector<std::string>{};
    };
    // Loads currently on the stack. `deepest` keeps the peak, which would reach 2 if an Offer made
    // during a load started another load at once.
    int depth = 0;
    int deepest = 0;
    // The callback holds this Desk's address, so a Desk has to stay where it was constructed.
    HandOverQueue queue{[this](const std::string& path) {
        ++depth;
        deepest = std::max(deepest, depth);
        events.push_back("ask " + path);
        // These offers re-enter the queue while it is still inside this callback.
        for (const std::string& next : arrive(path))
            queue.Offer(next);
        events.push_back("answered " + path);
        --depth;
    }};
};

TEST(HandOverQueueTest, FilesArrivingDuringAQuestionWaitAndOnlyTheNewestFollows)
{
    struct Case {
        const char* name;
        std::vector<std::string> duringA;
        std::vector<std::string> duringOthers;
        std::vector<std::string> events;
    };
    // In the last case b arrives during a, then c and d during b. d displaces c, so c is never
    // asked about.
    const Case cases[] = {
        {"one at a time", {}, {}, {"ask a", "answered a"}},
        {"one during the question", {"b"}, {}, {"ask a", "answered a", "ask b", "answered b"}},
        {"three during the question", {"b", "c", "d"}, {}, {"ask a", "answered a", "ask d", "answered d"}},
        {"more during the next question",
         {"b"},
         {"c", "d"},
         {"ask a", "answered a", "ask b", "answered b", "ask d", "answered d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        // Hands out `duringOthers` once only. Otherwise the load of d would offer c and d again,
        // and the chain would never end.
        bool othersArrived = false;
        desk.arrive = [&](const std::string& path) {
            if (path == "a")
                return c.duringA;
            if (othersArrived)
                return std::vector<std::string>{};
            othersArrived = true;
            return c.duringOthers;
        };
        // Offer returns only after the follow-up loads have run too, so the checks can come
        // straight after it.
        desk.queue.Offer("a");
        EXPECT_EQ(desk.events, c.events);
        EXPECT_EQ(desk.deepest, 1) << "no question opens inside another";
        EXPECT_FALSE(desk.queue.Loading());
        EXPECT_FALSE(desk.queue.Waiting());
    }
}

TEST(HandOverQueueTest, AThousandHandOversDuringOneQuestionMakeOneMoreLoad)
{
    Desk desk;
    // Only "0" brings arrivals, so the load of "1000" ends the chain.
    desk.arrive = [](const std::string& path) {
        std::vector<std::string> files;
        if (path == "0")
            for (int i = 1; i <= 1000; ++i)
                files.push_back(std::to_string(i));
        return files;
    };
    desk.queue.Offer("0");
    EXPECT_EQ(desk.events, (std::vector<std::string>{"ask 0", "answered 0", "ask 1000", "answered 1000"}));
}

TEST(HandOverQueueTest, AStoppedQueueLoadsNothingMoreNotEvenTheFileWaiting)
{
    Desk desk;
    // b is already waiting when Stop comes, and c is offered after it but still within a's load.
    // The running load finishes, hence "answered a".
    desk.arrive = [&desk](const std::string& path) {
        if (path == "a") {
            desk.queue.Offer("b");
            desk.queue.Stop();
        }
        return std::vector<std::string>{"c"};
    };
    desk.queue.Offer("a");
    // Offered with no load running, so the stop has to outlast the load it was made in.
    desk.queue.Offer("d");
    EXPECT_EQ(desk.events, (std::vector<std::string>{"ask a", "answered a"}));
}

} // namespace
