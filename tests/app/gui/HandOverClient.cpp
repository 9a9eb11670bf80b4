// A client of the panel's socket that sends what the second launch never would.
#include "GuiTestSupport.h"

#include "app/wx/MixFileHandOver.h"

#include <wx/init.h>
#include <wx/ipc.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string>

namespace gui_test {

namespace {

// Reads the byte out of the reply at once, because the buffer belongs to the connection and the
// next request may reuse it.
char Answer(wxConnectionBase& connection)
{
    size_t size = 0;
    const void* reply = connection.Request(MixFileHandOver::kResultItem, &size, wxIPC_PRIVATE);
    if (!reply || size != 1)
        return '-';
    return *static_cast<const char*>(reply);
}

} // namespace

int SendToPanel(const char* path, const char* folder)
{
    // The switch returns from main before the toolkit starts there, so it is started here;
    // declared first, it outlives both clients.
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxLogNull quiet;
    const wxString socket(MixFileHandOver::SocketPath().c_str(), *wxConvFileName);
    std::string marks;
    {
        wxClient client;
        std::unique_ptr<wxConnectionBase> other(client.MakeConnection("localhost", socket, "another-topic"));
        marks += other ? 'c' : 'x';
    }
    wxClient client;
    // Declared after its client, so the connection is destroyed before it.
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection("localhost", socket, MixFileHandOver::kTopic));
    if (!connection) {
        std::printf("%sx\n", marks.c_str());
        return 0;
    }
    const std::string good = path;
    // The NUL is appended as a string of length one, since inside a literal it would end the text.
    const std::string withNul = std::string(folder) + std::string(1, '\0') + "/x.cvdck";
    const struct {
        const char* item;
        std::string payload;
        wxIPCFormat format;
    } pokes[] = {
        {MixFileHandOver::kOpenItem, "relative.cvdck", wxIPC_PRIVATE},
        {MixFileHandOver::kOpenItem, withNul, wxIPC_PRIVATE},
        {MixFileHandOver::kOpenItem, std::string(folder) + "/missing.cvdck", wxIPC_PRIVATE},
        {MixFileHandOver::kOpenItem, folder, wxIPC_PRIVATE},
        {MixFileHandOver::kOpenItem, good, wxIPC_UTF8TEXT},
        {"load", good, wxIPC_PRIVATE},
    };
    // A poke brings back no verdict, so a request follows each one and keeps marks in sending
    // order. Success here adds no 'c': a refused topic, six dropped pokes, a dropped command and a
    // taken file print x00000001.
    for (const auto& poke : pokes) {
        connection->Poke(poke.item, poke.payload.data(), poke.payload.size(), poke.format);
        marks += Answer(*connection);
    }
    connection->Execute(good.data(), good.size(), wxIPC_PRIVATE);
    marks += Answer(*connection);
    // Same path as the text, "load" and command attempts, so only format, item or message kind
    // differs.
    connection->Poke(MixFileHandOver::kOpenItem, good.data(), good.size(), wxIPC_PRIVATE);
    marks += Answer(*connection);
    connection->Disconnect();
    std::printf("%s\n", marks.c_str());
    return 0;
}

} // namespace gui_test
