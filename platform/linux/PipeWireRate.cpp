#include "platform/linux/PipeWireRate.h"

#include "platform/linux/WorkerThread.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/utils/keys.h>
#include <vector>

namespace platform::linux_backend {

namespace {

constexpr const char* kSettingsMetadata = "settings";
constexpr const char* kForceRateKey = "clock.force-rate";
// How long a caller waits for its job: the daemon's time to answer, and the connection's making and ending.
constexpr int kCallBoundMs = PipeWireSettings::kAnswerMs + 1000;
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

// One connection to the daemon, on the client's loop and context, made and ended within one job. The
// daemon has kAnswerMs from the connection on to answer everything the session asks.
class Session {
public:
    Session(pw_loop* loop, pw_context* context) : mLoop(loop)
    {
        mTimer = pw_loop_add_timer(mLoop, &Session::OnTimeOut, this);
        if (!mTimer)
            return;
        timespec wait{PipeWireSettings::kAnswerMs / 1000, (PipeWireSettings::kAnswerMs % 1000) * 1000000L};
        pw_loop_update_timer(mLoop, mTimer, &wait, nullptr, false);
        mCore = pw_context_connect(context, nullptr, 0);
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
        if (mTimer)
            pw_loop_destroy_source(mLoop, mTimer);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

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
            session->mSynced = true;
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
    }

    static void OnTimeOut(void* data, uint64_t /*expirations*/)
    {
        auto* session = static_cast<Session*>(data);
        session->mError = PipeWireSettings::kNoAnswer;
    }

    // Waits until the daemon has handled everything sent so far, or gives up on it. The loop is
    // iterated until this session's own flags say so: no quit is sent that a later run could take.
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
        mSynced = false;
        mPendingSeq = pw_core_sync(mCore, PW_ID_CORE, 0);
        pw_loop_enter(mLoop);
        while (!mSynced && mError == 0)
            pw_loop_iterate(mLoop, -1);
        pw_loop_leave(mLoop);
        spa_hook_remove(&listener);
        return mError;
    }

    pw_loop* mLoop = nullptr;   // not owned
    spa_source* mTimer = nullptr;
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
    bool mSynced = false;
    int mError = 0;
};

// The process's one PipeWire client: a loop and a context made on a thread of their own, and kept for the
// process's life. Destroying a context joins its data-loop thread, and that join can wait for ever when
// the thread misses the stop; so the context is never destroyed, and callers wait for their jobs only a
// bounded time.
class Client {
public:
    // Made on first use and never deleted: its thread and the context's run until the process ends.
    static Client& Get()
    {
        static Client* const client = new Client;
        return *client;
    }

    // What `job` returns, run with a fresh session on the client's thread; `failed` when the client has
    // no context or the job did not end in time.
    template <typename Result>
    Result Call(std::function<Result(Session&)> job, Result failed)
    {
        const std::optional<Result> result = mWorker.Call<Result>(
            [this, job = std::move(job), failed] {
                if (!Ready())
                    return failed;
                Session session(mLoop, mContext);
                return job(session);
            },
            kCallBoundMs);
        return result.value_or(failed);
    }

private:
    Client() = default;

    bool Ready()   // on the client's thread
    {
        if (mContext)
            return true;
        if (!mInitialised) {
            pw_init(nullptr, nullptr);
            mInitialised = true;
        }
        if (!mLoop)
            mLoop = pw_loop_new(nullptr);
        if (mLoop)
            mContext = pw_context_new(mLoop, nullptr, 0);
        return mContext != nullptr;
    }

    bool mInitialised = false;
    pw_loop* mLoop = nullptr;
    pw_context* mContext = nullptr;
    WorkerThread mWorker;   // last: its thread may use everything above
};

} // namespace

bool PipeWireSettings::DrivesCard(int card)
{
    return Client::Get().Call<bool>(
        [card](Session& session) { return session.Connect() == 0 && session.HasNodeOnCard(card); }, false);
}

int PipeWireSettings::ReadForcedRate(MetadataValue* value)
{
    struct Read {
        int result = kNoAnswer;
        MetadataValue value;
    };
    const Read read = Client::Get().Call<Read>(
        [](Session& session) {
            Read read;
            read.result = session.Connect();
            if (read.result == 0)
                read.result = session.BindSettings();
            if (read.result == 0)
                read.value = session.ForcedRate();
            return read;
        },
        Read{});
    if (read.result == 0)
        *value = read.value;
    return read.result;
}

int PipeWireSettings::WriteForcedRate(const MetadataValue& value)
{
    return Client::Get().Call<int>(
        [value](Session& session) {
            int result = session.Connect();
            if (result == 0)
                result = session.BindSettings();
            if (result == 0)
                result = session.SetForcedRate(value);
            return result;
        },
        kNoAnswer);
}

} // namespace platform::linux_backend
