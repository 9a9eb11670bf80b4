// corvane-deck-driver-helper: run by pkexec as root with a fixed argv and an empty environment.
#include "platform/linux/DriverHelper.h"
#include "platform/linux/FireWireSysfs.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return platform::linux_backend::RunDriverHelper(platform::linux_backend::kSysRoot, args, stderr);
}
