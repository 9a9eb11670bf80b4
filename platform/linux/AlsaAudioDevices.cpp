/*
 * Keeps a snapshot of the sound cards that hang from FireWire units, rebuilt from sysfs and /proc
 * by a polling thread. Each pass runs Scan without a lock, then Update compares the result with
 * the last snapshot and swaps it in under mStateMutex, and Tell hands the differences to the
 * listeners under mListenerMutex. The getters answer from the snapshot, so they can lag behind the
 * hardware until the next pass. A new rate goes to PipeWire or, for an idle card, into mNominal,
 * which carries rates from one snapshot to the next.
 */
#include "platform/linux/AlsaAudioDevices.h"

#include "platform/linux/FireWireSysfs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <string_view>

namespace platform::linux_backend {

namespace {

constexpr auto kPollInterval = std::chrono::seconds(1);
constexpr AudioDeviceID kFirstDeviceID = 0x100;   // card number + this; 0 stays "no device"
constexpr const char* kClosed = "closed";
constexpr const char* kPipeWireProcess = "pipewire";

// Names in a folder that start with `prefix` and go on with digits, by that number, with the rest.
struct Numbered {
    int number;
    std::string name;
};
// Sorted because readdir promises no order, and by number so that card10 follows card2. A folder
// that cannot be opened gives the same empty list as one without matches.
std::vector<Numbered> NumberedEntries(const std::string& dir, std::string_view prefix)
{
    std::vector<Numbered> found;
    DIR* handle = opendir(dir.c_str());
    if (!handle)
        return found;
    while (const dirent* entry = readdir(handle)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        int number = 0;
        const char* begin = name.data() + prefix.size();
        const auto [end, error] = std::from_chars(begin, name.data() + name.size(), number);
        if (error == std::errc() && end != begin)
            found.push_back({number, std::string(name)});
    }
    closedir(handle);
    std::sort(found.begin(), found.end(),
              [](const Numbered& a, const Numbered& b) { return std::tie(a.number, a.name) < std::tie(b.number, b.name); });
    return found;
}

// The value after "key:" on its own line of a /proc text ("rate: 48000 (48000/1)", "owner_pid   : 12").
std::optional<long> Field(std::string_view text, std::string_view key)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        // Something other than a colon here means a longer key that merely starts with `key`, so
        // the search goes on.
        if (line.empty() || line.front() != ':')
            continue;
        line.remove_prefix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        long value = 0;
        const auto [ptr, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error == std::errc() && ptr != line.data())
            return value;
    }
    return std::nullopt;
}

// Kernel text files end in a newline, which would spoil the comparison with kPipeWireProcess and
// end up in the UID.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The FireWire GUID of the device that a card hangs from, found by walking up from the card.
std::optional<uint64_t> CardGuid(const std::string& sysRoot, const std::string& card)
{
    // The card's entry under class/sound is a link into the device tree, so it is resolved first;
    // the root is resolved too, or the prefix test below could fail on a root that is itself
    // reached by a link.
    char* resolvedRoot = realpath(sysRoot.c_str(), nullptr);
    char* resolvedCard = realpath((sysRoot + "/class/sound/" + card).c_str(), nullptr);
    std::optional<uint64_t> guid;
    if (resolvedRoot && resolvedCard) {
        const std::string root = resolvedRoot;
        std::string dir = resolvedCard;
        while (!guid && dir.size() > root.size() && dir.compare(0, root.size(), root) == 0) {
            if (const std::optional<std::string> text = ReadSmallFile(dir + "/guid"))
                guid = ParseGuidAttribute(*text);
            // Drops the last path component; the climb ends at the root, whose own folder is not
            // read.
            dir.erase(dir.rfind('/'));
        }
    }
    std::free(resolvedRoot);
    std::free(resolvedCard);
    return guid;
}

// The audio driver link finds a unit's device by its GUID written as a signed decimal number.
std::string MakeUID(const std::string& name, uint64_t guid)
{
    // The longest value, -9223372036854775808, takes 20 characters, and the last byte stays zero
    // to end the string. A GUID with its top bit set comes out negative: all ones gives "-1".
    char digits[24] = {};
    std::to_chars(digits, digits + sizeof digits - 1, static_cast<int64_t>(guid));
    return "alsa:" + name + ":" + digits;
}

} // namespace

AlsaAudioDevices::AlsaAudioDevices(Roots roots, PipeWireRate& pipewire)
    : mRoots(std::move(roots)), mPipeWire(pipewire)
{
    // The changes are dropped, as no listener can be registered yet. The thread starts afterwards
    // and so compares its first scan with a filled snapshot.
    Update(Scan());
    mThread = std::thread([this] { Run(); });
}

AlsaAudioDevices::~AlsaAudioDevices()
{
    {
        // Set under the mutex, so the poller cannot test the flag, miss the notification and then
        // sleep out its interval.
        std::lock_guard lock(mPollMutex);
        mStopping = true;
    }
    mPollWake.notify_all();
    mThread.join();
}

// Must not be called from a listener: listeners run on the polling thread, which would then wait
// for itself.
void AlsaAudioDevices::PollNow()
{
    std::unique_lock lock(mPollMutex);
    // Each call takes a ticket. If 3 passes were asked and done, this one waits for 4; a call that
    // comes while pass 4 is scanning takes 5 and waits for another pass, since that scan may
    // already have read the older state.
    const uint64_t target = ++mPollsAsked;
    mPollWake.notify_all();
    mPollDone.wait(lock, [&] { return mPollsDone >= target || mStopping; });
}

void AlsaAudioDevices::Run()
{
    std::unique_lock lock(mPollMutex);
    while (!mStopping) {
        // The result is not needed: a time-out and a request both lead to a scan.
        mPollWake.wait_for(lock, kPollInterval, [&] { return mStopping || mPollsAsked > mPollsDone; });
        if (mStopping)
            break;
        const uint64_t asked = mPollsAsked;
        // Released for the whole pass, so that PollNow can take its ticket and the destructor can
        // set its flag during file reads and listener calls.
        lock.unlock();
        Tell(Update(Scan()));
        lock.lock();
        // The count copied before the scan, not the current one, which may include requests that
        // this scan came too early for.
        mPollsDone = asked;
        mPollDone.notify_all();
    }
}

std::vector<AlsaAudioDevices::Card> AlsaAudioDevices::Scan()
{
    std::vector<Card> cards;
    for (const Numbered& entry : NumberedEntries(mRoots.sys + "/class/sound", "card")) {
        // The number must be all that follows the prefix: "card1x" and "card01" also parse as 1
        // but are not card 1's folder.
        if (entry.name != "card" + std::to_string(entry.number))
            continue;
        // Only cards of FireWire units: their UIDs carry the GUID that the unit is found by.
        const std::optional<uint64_t> guid = CardGuid(mRoots.sys, entry.name);
        if (!guid)
            continue;
        Card card;
        // Card 2 becomes 0x102. ReleaseNominalSampleRate reverses this sum, so the two must change
        // together.
        card.id = kFirstDeviceID + static_cast<AudioDeviceID>(entry.number);
        card.number = entry.number;
        card.name = Trimmed(ReadSmallFile(mRoots.sys + "/class/sound/" + entry.name + "/id").value_or(""));
        if (card.name.empty())
            card.name = entry.name;
        card.uid = MakeUID(card.name, *guid);
        ReadStreams(card);
        cards.push_back(std::move(card));
    }
    return cards;
}

// The first open substream with a rate speaks for the whole card, in order of PCM and then
// substream number. Without one the card keeps its defaults: not running, rate 0.
void AlsaAudioDevices::ReadStreams(Card& card) const
{
    const std::string cardDir = mRoots.proc + "/asound/card" + std::to_string(card.number);
    for (const Numbered& pcm : NumberedEntries(cardDir, "pcm")) {
        for (const Numbered& sub : NumberedEntries(cardDir + "/" + pcm.name, "sub")) {
            const std::string dir = cardDir + "/" + pcm.name + "/" + sub.name;
            const std::optional<std::string> params = ReadSmallFile(dir + "/hw_params");
            if (!params || params->compare(0, std::string_view(kClosed).size(), kClosed) == 0)
                continue;
            const std::optional<long> rate = Field(*params, "rate");
            // A substream that is open but not yet configured has no rate line, and does not count
            // as running.
            if (!rate || *rate <= 0)
                continue;
            card.running = true;
            card.rate = static_cast<double>(*rate);
            const std::optional<std::string> status = ReadSmallFile(dir + "/status");
            const std::optional<long> owner = status ? Field(*status, "owner_pid") : std::nullopt;
            // The whole process name must match, so "pipewire-pulse" is not the daemon. If the
            // owner exits between these reads, its comm file is gone and the stream counts as
            // somebody else's.
            if (owner && *owner > 0) {
                const std::optional<std::string> comm =
                    ReadSmallFile(mRoots.proc + "/" + std::to_string(*owner) + "/comm");
                card.pipeWireOwned = comm && Trimmed(*comm) == kPipeWireProcess;
            }
            return;
        }
    }
}

std::vector<AudioChange> AlsaAudioDevices::Update(std::vector<Card> cards)
{
    std::lock_guard lock(mStateMutex);
    std::vector<AudioChange> changes;
    bool listChanged = cards.size() != mCards.size();
    for (Card& card : cards) {
        // A running card's rate is remembered, so a card that played at 48000 still reports 48000
        // once its stream closes. An idle card with no remembered rate gets 0.0, the map's
        // default.
        if (card.running)
            mNominal[card.number] = card.rate;
        else
            card.rate = mNominal[card.number];
        const Card* old = Find(card.id);
        // Another unit may have taken over the card number between two polls. That counts as a
        // changed list, not as a changed rate of the old device.
        if (!old || old->uid != card.uid) {
            listChanged = true;
            continue;
        }
        if (old->rate != card.rate)
            changes.push_back({card.id, kAudioPropertyNominalSampleRate});
        if (old->running != card.running)
            changes.push_back({card.id, kAudioPropertyRunningSomewhere});
    }
    // Put first, so listeners hear of the new list before changes to single devices. Device 0
    // stands for the hardware as a whole, as in AddHardwareListener.
    if (listChanged)
        changes.insert(changes.begin(), AudioChange{0, kAudioPropertyDevices});
    // Only after the loop, because `old` points into mCards.
    mCards = std::move(cards);
    return changes;
}

// Runs after Update has let go of mStateMutex, so a listener can call the getters, which lock it.
void AlsaAudioDevices::Tell(const std::vector<AudioChange>& changes)
{
    std::unique_lock lock(mListenerMutex);
    for (const AudioChange& change : changes)
        mListeners.Tell(lock, mCallDone, change);
}

// The pointer holds only while mStateMutex stays locked, as Update replaces the whole vector.
const AlsaAudioDevices::Card* AlsaAudioDevices::Find(AudioDeviceID device) const
{
    auto found = std::find_if(mCards.begin(), mCards.end(), [&](const Card& card) { return card.id == device; });
    return found == mCards.end() ? nullptr : &*found;
}

AudioStatus AlsaAudioDevices::GetDeviceList(std::vector<AudioDeviceID>* devices)
{
    std::lock_guard lock(mStateMutex);
    devices->clear();
    for (const Card& card : mCards)
        devices->push_back(card.id);
    return kAudioStatusOK;
}

// `read` must not call anything that locks mStateMutex, which is not recursive. For an unknown
// device it is not called, so the caller's output stays as it was.
template <typename Read>
AudioStatus AlsaAudioDevices::WithCard(AudioDeviceID device, Read read) const
{
    std::lock_guard lock(mStateMutex);
    const Card* card = Find(device);
    if (!card)
        return kAudioErrorNoSuchDevice;
    read(*card);
    return kAudioStatusOK;
}

AudioStatus AlsaAudioDevices::GetName(AudioDeviceID device, std::string* name)
{
    return WithCard(device, [&](const Card& card) { *name = card.name; });
}

AudioStatus AlsaAudioDevices::GetUID(AudioDeviceID device, std::string* uid)
{
    return WithCard(device, [&](const Card& card) { *uid = card.uid; });
}

AudioStatus AlsaAudioDevices::GetNominalSampleRate(AudioDeviceID device, double* hz)
{
    return WithCard(device, [&](const Card& card) { *hz = card.rate; });
}

AudioStatus AlsaAudioDevices::GetRunningSomewhere(AudioDeviceID device, uint32_t* running)
{
    return WithCard(device, [&](const Card& card) { *running = card.running ? 1 : 0; });
}

AudioStatus AlsaAudioDevices::SetNominalSampleRate(AudioDeviceID device, double hz)
{
    Card card;
    {
        std::lock_guard lock(mStateMutex);
        const Card* found = Find(device);
        if (!found)
            return kAudioErrorNoSuchDevice;
        // A copy, so that the PipeWire calls below run without the lock and do not hold up getters
        // or the poller.
        card = *found;
    }
    // Keeps the rate within what the cast to uint32_t can hold; the cast drops any fraction, so
    // 44100.5 is forced as 44100.
    if (hz < 1.0 || hz > static_cast<double>(UINT32_MAX))
        return kAudioErrorUnsupportedFormat;
    // Our daemon must have the card as a node: a card that another user's PipeWire runs is not ours
    // to force.
    const bool viaPipeWire = (!card.running || card.pipeWireOwned) && mPipeWire.DrivesCard(card.number);
    // A card that PipeWire is already running gets no new rate in the snapshot here; the next poll
    // reads what its stream really uses. On a card run by another program at 48000, asking for
    // 48000 succeeds and 96000 is refused.
    if (viaPipeWire) {
        if (mForcedRate.Force(card.number, static_cast<uint32_t>(hz)) != 0)
            return kAudioErrorGeneral;
    } else if (card.running) {
        return hz == card.rate ? kAudioStatusOK : kAudioErrorUnsupportedFormat;
    }
    // The card is idle, or PipeWire will run it at the new rate: that is its rate until a stream says
    // otherwise.
    if (!card.running) {
        // The lock was released in between, so the card is looked up afresh and may be gone. With
        // map and snapshot both written, the next Update sees no difference for a card still idle
        // and reports no rate change.
        std::lock_guard lock(mStateMutex);
        mNominal[card.number] = hz;
        for (Card& listed : mCards) {
            if (listed.id == device)
                listed.rate = hz;
        }
    }
    return kAudioStatusOK;
}

void AlsaAudioDevices::ReleaseNominalSampleRate(AudioDeviceID device)
{
    // Device 0 and other IDs below the first would wrap around in the subtraction.
    if (device < kFirstDeviceID)
        return;
    // By number, so that a card gone with its unit still lets go.
    const int number = static_cast<int>(device - kFirstDeviceID);
    if (!mForcedRate.Release(number))
        return;
    // An idle card no longer has the forced rate waiting for it: PipeWire opens it at the graph's own.
    std::lock_guard lock(mStateMutex);
    // With the entry erased, the next Update also arrives at 0.0 for an idle card, matching what
    // is written here. A running card keeps the rate of its stream, and the next poll remembers it
    // again.
    mNominal.erase(number);
    for (Card& listed : mCards) {
        if (listed.number == number && !listed.running)
            listed.rate = 0.0;
    }
}

AudioStatus AlsaAudioDevices::AddListener(const AudioListener& listener)
{
    std::lock_guard lock(mListenerMutex);
    mListeners.Add(listener);
    return kAudioStatusOK;
}

AudioStatus AlsaAudioDevices::RemoveListener(const AudioListener& listener)
{
    std::unique_lock lock(mListenerMutex);
    // The last argument is true when a listener removes itself or another from within its call, on
    // the polling thread; waiting there for the running call to end would never finish.
    return mListeners.Remove(lock, mCallDone, listener, std::this_thread::get_id() == mThread.get_id());
}

AudioStatus AlsaAudioDevices::AddHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                                  void* clientData)
{
    return AddListener({0, property, proc, nullptr, clientData});
}

AudioStatus AlsaAudioDevices::RemoveHardwareListener(AudioPropertyCode property, AudioHardwareListenerProc proc,
                                                     void* clientData)
{
    return RemoveListener({0, property, proc, nullptr, clientData});
}

AudioStatus AlsaAudioDevices::AddDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                                AudioDeviceListenerProc proc, void* clientData)
{
    {
        // The lock ends with this block, so mStateMutex and mListenerMutex are not held together.
        std::lock_guard lock(mStateMutex);
        if (!Find(device))
            return kAudioErrorNoSuchDevice;
    }
    return AddListener({device, property, nullptr, proc, clientData});
}

AudioStatus AlsaAudioDevices::RemoveDeviceListener(AudioDeviceID device, AudioPropertyCode property,
                                                   AudioDeviceListenerProc proc, void* clientData)
{
    // Unlike adding, this does not ask for the card to be listed, so a listener can still be
    // removed after its unit is unplugged.
    return RemoveListener({device, property, nullptr, proc, clientData});
}

} // namespace platform::linux_backend
