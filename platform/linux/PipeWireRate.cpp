#include "platform/linux/PipeWireRate.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/utils/keys.h>
#include <thread>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr const char* kSettingsMetadata = "settings";
constexpr const char* kForceRateKey = "clock.force-rate";
// How long (in 1 ms steps) a session waits for the context's data-loop thread to run.
constexpr int kDataLoopAttempts = 500;
constexpr uint32_t kCoreSubject = 0;   // the settings are properties of the core, object 0
// A node on an ALSA card says so with the card number from the PCM's info, or the card's own.
constexpr const char* kCardKeys[] = {SPA_KEY_API_ALSA_PCM_CARD, SPA_KEY_API_ALSA_CARD};

// A node bound to read its properties, which the daemon sends as the node's info on binding.
struct BoundNode {
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    int card = -1;   // the one sought
    bool onCard = false;
};

// One connection to the daemon, run on the calling thread until its round trips are done.
class Session {
public:
    Session()
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
        mLoop = pw_main_loop_new(nullptr);
        if (!mLoop)
            return;
        mTimer = pw_loop_add_timer(pw_main_loop_get_loop(mLoop), &Session::OnTimeOut, this);
        mContext = pw_context_new(pw_main_loop_get_loop(mLoop), nullptr, 0);
        if (mContext)
            AwaitDataLoop(pw_context_get_data_loop(mContext));
        if (mContext && mTimer)
            mCore = pw_context_connect(mContext, nullptr, 0);
    }

    ~Session()
    {
        for (const std::unique_ptr<BoundNode>& node : mNodes) {
            spa_hook_remove(&node->listener);
            pw_proxy_destroy(node->proxy);
        }
        if (mMetadata) {
            spa_hook_remove(&mMetadataListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mMetadata));
        }
        if (mRegistry) {
            spa_hook_remove(&mRegistryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mRegistry));
        }
        if (mCore)
            pw_core_disconnect(mCore);
        if (mContext)
            pw_context_destroy(mContext);
        if (mTimer)
            pw_loop_destroy_source(pw_main_loop_get_loop(mLoop), mTimer);
        if (mLoop)
            pw_main_loop_destroy(mLoop);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The context starts a data-loop thread, and destroying the context stops it. A stop that comes before
    // the thread is inside its loop can be missed, and the join then waits for ever (seen with no daemon,
    // when the session ends at once). So the session goes on only once a call has run on that thread: a
    // call made before the thread is in its loop runs here instead, with `async` false.
    static void AwaitDataLoop(pw_data_loop* loop)
    {
        if (!loop || !pw_data_loop_get_thread(loop))
            return;   // no thread started: nothing to stop
        for (int attempt = 0; attempt < kDataLoopAttempts; ++attempt) {
            bool onLoopThread = false;
            pw_data_loop_invoke(
                loop,
                [](spa_loop*, bool async, uint32_t, const void*, size_t, void* user) {
                    *static_cast<bool*>(user) = async;
                    return 0;
                },
                0, nullptr, 0, true, &onLoopThread);
            if (onLoopThread)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // 0 once the daemon's objects are listed, else an error number.
    int Connect()
    {
        if (!mCore)
            return PipeWireSettings::kNoDaemon;
        mRegistry = pw_core_get_registry(mCore, PW_VERSION_REGISTRY, 0);
        if (!mRegistry)
            return PipeWireSettings::kNoDaemon;
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &Session::OnGlobal;
            return e;
        }();
        pw_registry_add_listener(mRegistry, &mRegistryListener, &events, this);
        return RoundTrip();
    }

    // Binds the settings metadata, whose properties the daemon sends on binding; 0 or an error number.
    int BindSettings()
    {
        if (mSettingsId == SPA_ID_INVALID)
            return PipeWireSettings::kNoSettings;
        mMetadata = static_cast<pw_metadata*>(
            pw_registry_bind(mRegistry, mSettingsId, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        if (!mMetadata)
            return PipeWireSettings::kNoSettings;
        static const pw_metadata_events events = [] {
            pw_metadata_events e{};
            e.version = PW_VERSION_METADATA_EVENTS;
            e.property = &Session::OnProperty;
            return e;
        }();
        pw_metadata_add_listener(mMetadata, &mMetadataListener, &events, this);
        return RoundTrip();
    }

    const MetadataValue& ForcedRate() const { return mForcedRate; }

    int SetForcedRate(const MetadataValue& value)
    {
        const char* type = value.type.empty() ? nullptr : value.type.c_str();
        if (value.present)
            pw_metadata_set_property(mMetadata, kCoreSubject, kForceRateKey, type, value.value.c_str());
        else
            pw_metadata_set_property(mMetadata, kCoreSubject, kForceRateKey, nullptr, nullptr);
        return RoundTrip();
    }

    bool HasNodeOnCard(int card)
    {
        static const pw_node_events events = [] {
            pw_node_events e{};
            e.version = PW_VERSION_NODE_EVENTS;
            e.info = &Session::OnNodeInfo;
            return e;
        }();
        for (uint32_t id : mNodeIds) {
            auto* proxy =
                static_cast<pw_proxy*>(pw_registry_bind(mRegistry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
            if (!proxy)
                continue;
            auto node = std::make_unique<BoundNode>();
            node->proxy = proxy;
            node->card = card;
            pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &node->listener, &events, node.get());
            mNodes.push_back(std::move(node));
        }
        if (RoundTrip() != 0)
            return false;
        for (const std::unique_ptr<BoundNode>& node : mNodes) {
            if (node->onCard)
                return true;
        }
        return false;
    }

private:
    static void OnGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
                         const spa_dict* props)
    {
        auto* session = static_cast<Session*>(data);
        if (!type)
            return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            session->mNodeIds.push_back(id);
            return;
        }
        if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0 || !props)
            return;
        const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
        if (name && std::strcmp(name, kSettingsMetadata) == 0)
            session->mSettingsId = id;
    }

    static int OnProperty(void* data, uint32_t subject, const char* key, const char* type, const char* value)
    {
        auto* session = static_cast<Session*>(data);
        if (subject != kCoreSubject || !key || std::strcmp(key, kForceRateKey) != 0)
            return 0;
        // A null value is the key's removal.
        session->mForcedRate = value ? MetadataValue{true, value, type ? type : ""} : MetadataValue{};
        return 0;
    }

    static void OnNodeInfo(void* data, const pw_node_info* info)
    {
        auto* node = static_cast<BoundNode*>(data);
        if (!info || !info->props)
            return;
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, node->card);
        for (const char* key : kCardKeys) {
            const char* card = spa_dict_lookup(info->props, key);
            if (card && std::strcmp(card, digits) == 0)
                node->onCard = true;
        }
    }

    static void OnDone(void* data, uint32_t id, int seq)
    {
        auto* session = static_cast<Session*>(data);
        if (id == PW_ID_CORE && seq == session->mPendingSeq)
            pw_main_loop_quit(session->mLoop);
    }

    static void OnError(void* data, uint32_t id, int /*seq*/, int res, const char* /*message*/)
    {
        auto* session = static_cast<Session*>(data);
        // A node gone while it was bound is no failure: the round trip still ends with its done.
        for (const std::unique_ptr<BoundNode>& node : session->mNodes) {
            if (pw_proxy_get_id(node->proxy) == id)
                return;
        }
        session->mError = res < 0 ? res : -EIO;
        pw_main_loop_quit(session->mLoop);
    }

    static void OnTimeOut(void* data, uint64_t /*expirations*/)
    {
        auto* session = static_cast<Session*>(data);
        session->mError = PipeWireSettings::kNoAnswer;
        pw_main_loop_quit(session->mLoop);
    }

    // Waits until the daemon has handled everything sent so far, or gives up on it.
    int RoundTrip()
    {
        if (mError != 0)
            return mError;
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = &Session::OnDone;
            e.error = &Session::OnError;
            return e;
        }();
        spa_hook listener{};
        pw_core_add_listener(mCore, &listener, &events, this);
        timespec wait{PipeWireSettings::kAnswerMs / 1000, (PipeWireSettings::kAnswerMs % 1000) * 1000000L};
        pw_loop_update_timer(pw_main_loop_get_loop(mLoop), mTimer, &wait, nullptr, false);
        mPendingSeq = pw_core_sync(mCore, PW_ID_CORE, 0);
        pw_main_loop_run(mLoop);
        timespec off{};
        pw_loop_update_timer(pw_main_loop_get_loop(mLoop), mTimer, &off, nullptr, false);
        spa_hook_remove(&listener);
        return mError;
    }

    pw_main_loop* mLoop = nullptr;
    spa_source* mTimer = nullptr;
    pw_context* mContext = nullptr;
    pw_core* mCore = nullptr;
    pw_registry* mRegistry = nullptr;
    spa_hook mRegistryListener{};
    pw_metadata* mMetadata = nullptr;
    spa_hook mMetadataListener{};
    uint32_t mSettingsId = SPA_ID_INVALID;
    std::vector<uint32_t> mNodeIds;
    std::vector<std::unique_ptr<BoundNode>> mNodes;
    MetadataValue mForcedRate;
    int mPendingSeq = 0;
    int mError = 0;
};

} // namespace

bool PipeWireSettings::DrivesCard(int card)
{
    Session session;
    return session.Connect() == 0 && session.HasNodeOnCard(card);
}

int PipeWireSettings::ReadForcedRate(MetadataValue* value)
{
    Session session;
    if (const int result = session.Connect(); result != 0)
        return result;
    if (const int result = session.BindSettings(); result != 0)
        return result;
    *value = session.ForcedRate();
    return 0;
}

int PipeWireSettings::WriteForcedRate(const MetadataValue& value)
{
    Session session;
    if (const int result = session.Connect(); result != 0)
        return result;
    if (const int result = session.BindSettings(); result != 0)
        return result;
    return session.SetForcedRate(value);
}

} // namespace platform::linux_backend
