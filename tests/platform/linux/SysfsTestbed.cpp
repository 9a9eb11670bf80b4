/*
 * Builds a fake FireWire sysfs tree: devices go in as umockdev text records, while driver folders
 * and "driver" links are made with plain filesystem calls. Each added device's path is kept by
 * name, and later calls build child paths from it, so a node must be added before its units and a
 * unit before its card.
 */
#include "SysfsTestbed.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <umockdev.h>

namespace fs = std::filesystem;

namespace {
constexpr const char* kBusPath = "/devices/pci0000:00/0000:00:1e.0/fw0";
}

SysfsTestbed::SysfsTestbed() : mTestbed(umockdev_testbed_new()) {}

SysfsTestbed::~SysfsTestbed()
{
    g_object_unref(mTestbed);
}

namespace {
// umockdev hands out copies.
std::string Take(gchar* text)
{
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}
} // namespace

std::string SysfsTestbed::SysDir() const
{
    return Take(umockdev_testbed_get_sys_dir(mTestbed));
}

std::string SysfsTestbed::RootDir() const
{
    return Take(umockdev_testbed_get_root_dir(mTestbed));
}

void SysfsTestbed::AddDriver(const std::string& driver)
{
    const fs::path dir = fs::path(SysDir()) / "bus/firewire/drivers" / driver;
    fs::create_directories(dir);
    // Opening truncates, so binding a unit through SetDriver empties these files again. One that
    // BreakFile made a folder fails to open and stays broken.
    std::ofstream(dir / "bind").flush();
    std::ofstream(dir / "unbind").flush();
    std::ofstream(fs::path(SysDir()) / "bus/firewire/drivers_probe").flush();
}

void SysfsTestbed::AddNode(const std::string& node, uint64_t guid)
{
    char text[32];
    // The record needs a backslash and an n here, which umockdev unescapes; a real newline would
    // end the attribute's line. Guid 0x42 gives 0x0000000000000042 plus those two, 20 characters.
    std::snprintf(text, sizeof text, "0x%016llx\\n", static_cast<unsigned long long>(guid));
    const std::string path = std::string(kBusPath) + "/" + node;
    const std::string record = "P: " + path + "\nE: SUBSYSTEM=firewire\nA: guid=" + text + "\n\n";
    GError* error = nullptr;
    // A failed ASSERT_TRUE returns from this method only: the name stays unrecorded and the caller
    // runs on.
    ASSERT_TRUE(umockdev_testbed_add_from_string(mTestbed, record.c_str(), &error)) << error->message;
    mDevicePaths[node] = path;
}

void SysfsTestbed::AddUnit(const std::string& unit, const std::string& driver)
{
    // "fw1.0" gives "fw1".
    const std::string node = unit.substr(0, unit.find('.'));
    const std::string path = DevicePath(node) + "/" + unit;
    std::string record = "P: " + path + "\nE: SUBSYSTEM=firewire\nA: modalias=ieee1394:ven00000000\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(mTestbed, (record + "\n").c_str(), &error)) << error->message;
    mDevicePaths[unit] = path;
    SetDriver(unit, driver);
}

void SysfsTestbed::RemoveDevice(const std::string& name)
{
    umockdev_testbed_remove_device(mTestbed, ("/sys" + DevicePath(name)).c_str());
    mDevicePaths.erase(name);
}

void SysfsTestbed::SetDriver(const std::string& unit, const std::string& driver)
{
    // Without its leading slash dropped, the device path would be absolute and replace SysDir() in
    // the join. An unknown name has an empty path, on which substr(1) throws.
    const fs::path device = fs::path(SysDir()) / DevicePath(unit).substr(1);
    fs::remove(device / "driver");
    if (driver.empty())
        return;
    AddDriver(driver);
    // The link's last component is the driver's name, which is what readers of the link take from
    // it.
    fs::create_directory_symlink(fs::relative(fs::path(SysDir()) / "bus/firewire/drivers" / driver, device),
                                 device / "driver");
}

void SysfsTestbed::AddCard(const std::string& card, const std::string& unit, const std::string& id)
{
    // A card of no unit sits on the PCI bus, like a computer's own sound chip.
    const std::string parent = unit.empty() ? std::string("/devices/pci0000:00/0000:00:1f.3") : DevicePath(unit);
    const std::string path = parent + "/sound/" + card;
    const std::string record = "P: " + path + "\nE: SUBSYSTEM=sound\nA: id=" + id + "\\n\n\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(mTestbed, record.c_str(), &error)) << error->message;
    mDevicePaths[card] = path;
}

void SysfsTestbed::BreakFile(const std::string& relativePath)
{
    // Opening a folder for writing fails even for root, whom permission bits would not stop.
    const fs::path path = fs::path(SysDir()) / relativePath;
    fs::remove(path);
    fs::create_directory(path);
}

std::map<std::string, std::string> SysfsTestbed::Files() const
{
    std::map<std::string, std::string> files;
    const fs::path sys = SysDir();
    // The iterator does not follow links to folders, so no device is listed twice;
    // is_regular_file() does follow links, hence the second check.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sys)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), sys).string()] = Read(fs::relative(entry.path(), sys).string());
    }
    return files;
}

std::string SysfsTestbed::Read(const std::string& relativePath) const
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(fs::path(SysDir()) / relativePath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SysfsTestbed::DevicePath(const std::string& name) const
{
    auto found = mDevicePaths.find(name);
    return found == mDevicePaths.end() ? std::string() : found->second;
}
