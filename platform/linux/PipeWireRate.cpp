#include "platform/linux/PipeWireRate.h"

#include <charconv>
#include <cstring>
#include <mutex>
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <string>

namespace platform::linux_backend {

namespace {

constexpr const char* kSettingsMetadata = "settings";
constexpr const char* kForceRateKey = "clock.force-rate";
constexpr const char* kIntType = "Spa:Int";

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
        mContext = pw_context_new(pw_main_loop_get_loop(mLoop), nullptr, 0);
        if (mContext)
            mCore = pw_context_connect(mContext, nullptr, 0);
    }

    ~Session()
    {
        if (mMetadata)
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mMetadata));
        if (mRegistry)
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mRegistry));
        if (mCore)
            pw_core_disconnect(mCore);
        if (mContext)
            pw_context_destroy(mContext);
        if (mLoop)
            pw_main_loop_destroy(mLoop);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Connected() const { return mCore != nullptr; }

    // Lists the daemon's objects and binds its settings metadata, if it has one.
    bool FindSettings()
    {
        mRegistry = pw_core_get_registry(mCore, PW_VERSION_REGISTRY, 0);
        if (!mRegistry)
            return false;
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &Session::OnGlobal;
            return e;
        }();
        pw_registry_add_listener(mRegistry, &mRegistryListener, &events, this);
        RoundTrip();
        if (mSettingsId == SPA_ID_INVALID)
            return false;
        mMetadata = static_cast<pw_metadata*>(
            pw_registry_bind(mRegistry, mSettingsId, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        return mMetadata != nullptr;
    }

    int SetForceRate(uint32_t hz)
    {
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, hz);
        pw_metadata_set_property(mMetadata, 0, kForceRateKey, kIntType, digits);
        RoundTrip();
        return mError;
    }

private:
    static void OnGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
                         const spa_dict* props)
    {
        auto* session = static_cast<Session*>(data);
        if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0 || !props)
            return;
        const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
        if (name && std::strcmp(name, kSettingsMetadata) == 0)
            session->mSettingsId = id;
    }

    static void OnDone(void* data, uint32_t id, int seq)
    {
        auto* session = static_cast<Session*>(data);
        if (id == PW_ID_CORE && seq == session->mPendingSeq)
            pw_main_loop_quit(session->mLoop);
    }

    static void OnError(void* data, uint32_t /*id*/, int /*seq*/, int res, const char* /*message*/)
    {
        auto* session = static_cast<Session*>(data);
        session->mError = res;
        pw_main_loop_quit(session->mLoop);
    }

    // Waits until the daemon has handled everything sent so far.
    void RoundTrip()
    {
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = &Session::OnDone;
            e.error = &Session::OnError;
            return e;
        }();
        spa_hook listener{};
        pw_core_add_listener(mCore, &listener, &events, this);
        mPendingSeq = pw_core_sync(mCore, PW_ID_CORE, 0);
        pw_main_loop_run(mLoop);
        spa_hook_remove(&listener);
    }

    pw_main_loop* mLoop = nullptr;
    pw_context* mContext = nullptr;
    pw_core* mCore = nullptr;
    pw_registry* mRegistry = nullptr;
    spa_hook mRegistryListener{};
    pw_metadata* mMetadata = nullptr;
    uint32_t mSettingsId = SPA_ID_INVALID;
    int mPendingSeq = 0;
    int mError = 0;
};

} // namespace

bool PipeWireSettings::Available()
{
    Session session;
    return session.Connected() && session.FindSettings();
}

int PipeWireSettings::ForceRate(uint32_t hz)
{
    Session session;
    if (!session.Connected())
        return kNoDaemon;
    if (!session.FindSettings())
        return kNoSettings;
    return session.SetForceRate(hz);
}

} // namespace platform::linux_backend
