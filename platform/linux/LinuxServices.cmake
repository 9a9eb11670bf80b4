# The sample rate, the driver hand-over, the restart and sleep on Linux, and the pkexec helper.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
include(GNUInstallDirs)

set(CORVANE_DRIVER_HELPER_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/corvane-deck-driver-helper)
set(CORVANE_POLKIT_ACTION org.corvane.deck.driver-handover)
set(linux_dir ${CMAKE_SOURCE_DIR}/platform/linux)

# What the helper needs, kept apart so the privileged program stays small.
add_library(corvane_driver_helper_core STATIC ${linux_dir}/FireWireSysfs.cpp ${linux_dir}/DriverHelper.cpp)
corvane_instrument(corvane_driver_helper_core)
target_include_directories(corvane_driver_helper_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(corvane_driver_helper_core PUBLIC corvane_protocol)

add_executable(corvane-deck-driver-helper ${linux_dir}/helper/DriverHelperMain.cpp)
target_link_libraries(corvane-deck-driver-helper PRIVATE corvane_driver_helper_core)
set_target_properties(corvane-deck-driver-helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_library(corvane_linux_services STATIC
  ${linux_dir}/AlsaAudioDevices.cpp
  ${linux_dir}/CommandRunner.cpp
  ${linux_dir}/LinuxServices.cpp
  ${linux_dir}/LogindPower.cpp
  ${linux_dir}/LogindRestart.cpp
  ${linux_dir}/PipeWireRate.cpp
  ${linux_dir}/PipeWireRateHold.cpp
  ${linux_dir}/SysfsDriverControl.cpp
  ${linux_dir}/SystemBus.cpp
  ${linux_dir}/WorkerThread.cpp)
corvane_instrument(corvane_linux_services)
target_link_libraries(corvane_linux_services PUBLIC corvane_platform corvane_driver_helper_core
  PkgConfig::GIO PkgConfig::PIPEWIRE)
target_compile_definitions(corvane_linux_services PRIVATE
  CORVANE_DRIVER_HELPER_PATH="${CORVANE_DRIVER_HELPER_PATH}")

configure_file(${linux_dir}/helper/corvane-deck-driver-helper.policy.in
  ${CMAKE_BINARY_DIR}/${CORVANE_POLKIT_ACTION}.policy @ONLY)
install(TARGETS corvane-deck-driver-helper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
# polkit reads actions from share/polkit-1/actions under the prefix it was built with (/usr on Debian).
install(FILES ${CMAKE_BINARY_DIR}/${CORVANE_POLKIT_ACTION}.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)

# The tests run against umockdev's sysfs testbeds, a private D-Bus with python3-dbusmock's logind, fakes of
# the FireWire character device, and the unit manager's simulated world (the same scenarios over both backends).
corvane_tests(platform/linux corvane_platform_linux corvane_linux_services corvane_unit corvane_updater_core
              corvane_app_core)
if(TARGET test_platform_linux)
  pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
  target_link_libraries(test_platform_linux PRIVATE PkgConfig::UMOCKDEV)
  target_compile_definitions(test_platform_linux PRIVATE
    CORVANE_UDEV_RULE="${CMAKE_SOURCE_DIR}/platform/linux/70-corvane-deck.rules"
    CORVANE_DRIVER_HELPER_BINARY="$<TARGET_FILE:corvane-deck-driver-helper>"
    CORVANE_POLKIT_POLICY="${CMAKE_BINARY_DIR}/${CORVANE_POLKIT_ACTION}.policy")
  add_dependencies(test_platform_linux corvane-deck-driver-helper)
  # The panel's hold on PipeWire's graph rate in a process the tests can send signals to.
  add_executable(corvane-forced-rate-probe ${CMAKE_SOURCE_DIR}/tests/platform/linux/probe/ForcedRateProbe.cpp)
  target_link_libraries(corvane-forced-rate-probe PRIVATE corvane_linux_services corvane_unit)
  add_dependencies(test_platform_linux corvane-forced-rate-probe)
  target_compile_definitions(test_platform_linux PRIVATE
    CORVANE_FORCED_RATE_PROBE="$<TARGET_FILE:corvane-forced-rate-probe>")
  # The PipeWire tests start a daemon and run its tools: slow on a loaded machine.
  set_tests_properties(platform_linux PROPERTIES TIMEOUT 300)
endif()
