/*
 * Keeps device entries in a map under one mutex and turns changes to them into callbacks on the
 * main thread. Publishing queues the new handle on each matching notification that fits it, and
 * posts a callback only when that notification is armed, which happens when Next() finds its queue
 * empty. Terminating an entry or sending a message posts to the interests registered on it. Posted
 * tasks carry an id and a weak reference to the shared core; they look the id up again when they
 * run and do nothing if the notification or the core is gone.
 */
#include "platform/RegistryStore.h"

#include "platform/MainThread.h"
#include "protocol/Identity.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace platform {

namespace {

constexpr RegistryEntry kFirstEntry = 0x1000;

// The entries between a unit's FireWire device and its audio engine, from the device down.
constexpr const char* kChainClasses[] = {"FireWireDevice", "FireWireUnit", "AVCUnit", "FireWireAudioDriver",
                                         "FireWireAudioDevice"};

} // namespace

// Shared with the notifications and with tasks already posted, so that neither outlives what it touches.
struct RegistryStore::Core : std::enable_shared_from_this<RegistryStore::Core> {
    struct Entry {
        EntrySpec spec;
        bool live = true;
    };
    struct Matching {
        RegistryMatch match;
        MatchingCallback callback;
        MatchingNotification* handle = nullptr;   // not owned
        std::deque<RegistryEntry> queue;
        // False at first and after each posted callback. While it is false, new entries only join
        // the queue; the callback is posted again only after Next() has returned kNoRegistryEntry.
        bool armed = false;
    };
    struct Interest {
        RegistryEntry entry = kNoRegistryEntry;
        InterestCallback callback;
    };

    // The caller holds the mutex. The lookup hands out pointers into the entry's own strings, so
    // they must not be kept after the lock is released. With duplicate keys the first one wins.
    bool MatchesLocked(const Matching& matching, const Entry& entry) const
    {
        return entry.live && matching.match.Matches(entry.spec.className, [&](std::string_view key) {
            for (const auto& [name, value] : entry.spec.text) {
                if (name == key)
                    return &value;
            }
            // The cast gives both returns of the lambda the same type; a bare nullptr would not
            // compile.
            return static_cast<const std::string*>(nullptr);
        });
    }

    // Publish calls this with the mutex held, so the task has to run later and not inside Post:
    // RunMatching locks the same non-recursive mutex.
    void PostMatching(uint32_t id)
    {
        GetMainThread().Post([weak = weak_from_this(), id] {
            if (auto core = weak.lock())
                core->RunMatching(id);
        });
    }

    void RunMatching(uint32_t id)
    {
        MatchingCallback callback;
        MatchingNotification* handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto found = matchings.find(id);
            if (found == matchings.end())
                return;
            callback = found->second.callback;
            handle = found->second.handle;
        }
        // Called on a copy and without the lock, so the callback can call Next() or destroy its
        // handle, both of which lock the mutex.
        if (callback)
            callback(*handle);
    }

    // The interest is looked up by id when the task runs, so destroying its handle before then
    // cancels a message already posted.
    void PostInterest(uint32_t id, RegistryEntry entry, uint32_t messageType)
    {
        GetMainThread().Post([weak = weak_from_this(), id, entry, messageType] {
            auto core = weak.lock();
            if (!core)
                return;
            InterestCallback callback;
            {
                std::lock_guard<std::mutex> lock(core->mutex);
                const auto found = core->interests.find(id);
                if (found == core->interests.end())
                    return;
                callback = found->second.callback;
            }
            if (callback)
                callback(entry, messageType);
        });
    }

    // The caller holds the mutex. Two interests on one entry get one message each, and whether the
    // entry is live is not checked.
    void SendLocked(RegistryEntry entry, uint32_t messageType)
    {
        for (const auto& [id, interest] : interests) {
            if (interest.entry == entry)
                PostInterest(id, entry, messageType);
        }
    }

    // With two entries queued, two calls return them in order and the third returns
    // kNoRegistryEntry and arms the callback. A caller that stops after the second gets no
    // callback for later entries, although they are still queued.
    RegistryEntry NextLocked(uint32_t id)
    {
        const auto found = matchings.find(id);
        if (found == matchings.end())
            return kNoRegistryEntry;
        Matching& matching = found->second;
        // An entry terminated while it waited in the queue is still handed out, as a real
        // registry would; whoever reads it finds out through its properties and messages.
        if (matching.queue.empty()) {
            matching.armed = true;
            return kNoRegistryEntry;
        }
        const RegistryEntry next = matching.queue.front();
        matching.queue.pop_front();
        return next;
    }

    // Guards all the fields below. Functions ending in Locked expect it to be held already; it is
    // not recursive, so they must not lock it again.
    mutable std::mutex mutex;
    // Ordered by handle, which is also the order of publishing. Terminate depends on this to find
    // descendants in one pass. Terminated entries are never erased.
    std::map<RegistryEntry, Entry> entries;
    std::map<uint32_t, Matching> matchings;
    std::map<uint32_t, Interest> interests;
    RegistryEntry nextEntry = kFirstEntry;
    // One counter serves both maps. Ids are not handed out again when a handle is destroyed, so a
    // late task cannot reach a newer notification by mistake.
    uint32_t nextNotification = 1;
};

namespace {

// Shares ownership of the core, so Next() and the destructor still work after the store is
// destroyed: Next() then finds no matching and returns kNoRegistryEntry, and the erase does
// nothing. The destructor locks the mutex, so a handle must not be destroyed while it is held.
class SimMatching final : public MatchingNotification {
public:
    SimMatching(std::shared_ptr<RegistryStore::Core> core, uint32_t id) : mCore(std::move(core)), mId(id) {}
    ~SimMatching() override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        mCore->matchings.erase(mId);
    }
    RegistryEntry Next() override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        return mCore->NextLocked(mId);
    }

private:
    std::shared_ptr<RegistryStore::Core> mCore;
    uint32_t mId;
};

class SimInterest final : public InterestNotification {
public:
    SimInterest(std::shared_ptr<RegistryStore::Core> core, uint32_t id) : mCore(std::move(core)), mId(id) {}
    ~SimInterest() override
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        mCore->interests.erase(mId);
    }

private:
    std::shared_ptr<RegistryStore::Core> mCore;
    uint32_t mId;
};

} // namespace

RegistryStore::RegistryStore() : mCore(std::make_shared<Core>()) {}

RegistryStore::~RegistryStore()
{
    // Handles may outlive the registry; what they registered must not be called any more.
    std::lock_guard<std::mutex> lock(mCore->mutex);
    mCore->matchings.clear();
    mCore->interests.clear();
}

RegistryEntry RegistryStore::Publish(const EntrySpec& spec)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const RegistryEntry entry = mCore->nextEntry++;
    const Core::Entry& added = mCore->entries[entry] = Core::Entry{spec, true};
    for (auto& [id, matching] : mCore->matchings) {
        if (!mCore->MatchesLocked(matching, added))
            continue;
        matching.queue.push_back(entry);
        if (matching.armed) {
            // Disarmed before posting, so a burst gives one callback: of five entries published
            // before the main thread runs, the first posts and the other four wait in the queue.
            matching.armed = false;
            mCore->PostMatching(id);
        }
    }
    return entry;
}

// Takes the lock once per Publish, so other threads can see a partly built chain; the engine comes
// last, when its ancestors already exist. On a new store the five classes get 0x1000 to 0x1004 and
// the engine 0x1005, so the device is five GetParent steps above the engine.
std::vector<RegistryEntry> RegistryStore::PublishUnit(RegistryEntry parent, uint64_t guid, uint32_t nodeId, bool xl)
{
    std::vector<RegistryEntry> chain;
    for (const char* className : kChainClasses) {
        EntrySpec spec;
        spec.className = className;
        spec.parent = parent;
        if (chain.empty()) {
            // A GUID with its top bit set is stored as a negative number; casting it back to
            // uint64_t restores it.
            spec.numbers.emplace_back(kGUIDKey, static_cast<int64_t>(guid));
            spec.numbers.emplace_back(kNodeIDKey, static_cast<int64_t>(nodeId));
        }
        parent = Publish(spec);
        chain.push_back(parent);
    }
    EntrySpec engine;
    engine.className = kFireWireAudioEngineClass;
    engine.parent = parent;
    engine.text.emplace_back(kManufacturerNameKey, UnitIdentity::kManufacturerName);
    engine.text.emplace_back(kProductNameKey, xl ? UnitIdentity::kProductXL : UnitIdentity::kProductSL);
    chain.push_back(Publish(engine));
    return chain;
}

// An unknown or already terminated entry is ignored, so a repeated call sends no second message.
void RegistryStore::Terminate(RegistryEntry entry)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const auto found = mCore->entries.find(entry);
    if (found == mCore->entries.end() || !found->second.live)
        return;
    // Children were published after their parents, so a reverse walk meets the deepest ones first.
    std::vector<RegistryEntry> doomed{entry};
    // One pass is enough because handles grow downwards. With 0x1000 the parent of 0x1001 and that
    // the parent of 0x1002, ending 0x1000 adds 0x1001, then 0x1002 because 0x1001 is already
    // listed; the messages go out in the reverse order.
    for (const auto& [handle, candidate] : mCore->entries) {
        if (candidate.live && std::find(doomed.begin(), doomed.end(), candidate.spec.parent) != doomed.end())
            doomed.push_back(handle);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        mCore->entries[*it].live = false;
        mCore->SendLocked(*it, kMessageServiceIsTerminated);
    }
}

void RegistryStore::SendMessage(RegistryEntry entry, uint32_t messageType)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    mCore->SendLocked(entry, messageType);
}

bool RegistryStore::IsLive(RegistryEntry entry) const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const auto found = mCore->entries.find(entry);
    return found != mCore->entries.end() && found->second.live;
}

// Interests on a terminated entry still count until their handles are destroyed.
size_t RegistryStore::InterestCount(RegistryEntry entry) const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    return static_cast<size_t>(std::count_if(mCore->interests.begin(), mCore->interests.end(),
                                             [entry](const auto& item) { return item.second.entry == entry; }));
}

size_t RegistryStore::MatchingCount() const
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    return mCore->matchings.size();
}

// Entries that already match are queued without a callback. The caller has to call Next() until it
// returns kNoRegistryEntry, both to collect them and to arm the callback for later ones.
std::unique_ptr<MatchingNotification> RegistryStore::AddMatchingNotification(const RegistryMatch& match,
                                                                           MatchingCallback callback)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const uint32_t id = mCore->nextNotification++;
    auto handle = std::make_unique<SimMatching>(mCore, id);
    Core::Matching& matching = mCore->matchings[id];
    matching.match = match;
    matching.callback = std::move(callback);
    matching.handle = handle.get();
    for (const auto& [entry, candidate] : mCore->entries) {
        if (mCore->MatchesLocked(matching, candidate))
            matching.queue.push_back(entry);
    }
    return handle;
}

// Returns null for a handle that was never published; a terminated one is accepted.
std::unique_ptr<InterestNotification> RegistryStore::AddInterestNotification(RegistryEntry entry,
                                                                           InterestCallback callback)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const auto found = mCore->entries.find(entry);
    if (found == mCore->entries.end())
        return nullptr;
    const uint32_t id = mCore->nextNotification++;
    mCore->interests[id] = Core::Interest{entry, std::move(callback)};
    // The termination message went out before this interest existed; it would otherwise never come.
    if (!found->second.live)
        mCore->PostInterest(id, entry, kMessageServiceIsTerminated);
    return std::make_unique<SimInterest>(mCore, id);
}

// An unknown entry gives kNoRegistryEntry, as one published without a parent does. Terminated
// entries still answer, so a chain can be walked up after its unit is gone.
RegistryEntry RegistryStore::GetParent(RegistryEntry entry)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const auto found = mCore->entries.find(entry);
    return found == mCore->entries.end() ? kNoRegistryEntry : found->second.spec.parent;
}

// Leaves `*value` untouched when it returns false.
bool RegistryStore::GetNumberProperty(RegistryEntry entry, std::string_view key, int64_t* value)
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    const auto found = mCore->entries.find(entry);
    if (found == mCore->entries.end())
        return false;
    for (const auto& [name, number] : found->second.spec.numbers) {
        if (name == key) {
            *value = number;
            return true;
        }
    }
    return false;
}

} // namespace platform
