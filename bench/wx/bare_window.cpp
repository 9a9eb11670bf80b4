// The toolkit alone, for the footprint comparison: a frame opens, paints once, prints its resident memory
// in kB ("VmRSS" of /proc/self/status) and ends.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstring>

namespace {

// Returns -1 when the status file cannot be opened or holds no matching line.
long ResidentKilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        // strtol skips the blanks after the colon and stops at the unit, so "VmRSS:   51234 kB"
        // gives 51234.
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kilobytes = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes;
}

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "bare window", wxDefaultPosition, wxSize(704, 394))
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.Clear();
            if (mPainted)
                return;
            mPainted = true;
            // Deferred until the paint handler has returned, so the frame is not destroyed while
            // its wxPaintDC is still alive. The flag set above keeps a second paint from queuing
            // this again.
            CallAfter([this] {
                std::printf("%ld\n", ResidentKilobytes());
                std::fflush(stdout);
                Destroy();
            });
        });
    }

private:
    bool mPainted = false;
};

class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        (new BareFrame)->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareApp);
