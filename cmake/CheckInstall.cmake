# Installs the build into a scratch prefix and checks that the desktop entries, the icon they name, the
# metainfo and the manual pages are where the desktop and man look for them, and that no firmware image
# is installed: the simulated unit's are made in memory, and the project has no real one. Run by ctest: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry ${PREFIX}/share/applications/corvane-control-deck.desktop)
set(expected ${entry} ${PREFIX}/share/corvane-control-deck/ProjectResources.res
             ${PREFIX}/share/applications/corvane-deck-updater.desktop
             ${PREFIX}/share/metainfo/com.orvalen.corvane-control-deck.metainfo.xml
             ${PREFIX}/share/man/man1/corvane-control-deck.1.gz
             ${PREFIX}/share/man/man1/corvane-deck-updater.1.gz
             ${PREFIX}/share/man/man8/corvane-deck-driver-helper.8.gz
             ${PREFIX}/share/icons/hicolor/scalable/apps/corvane-control-deck.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/corvane-control-deck.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB_RECURSE images ${PREFIX}/*.bcd)
if(images OR EXISTS ${PREFIX}/share/corvane-control-deck/firmware)
  message(FATAL_ERROR "a firmware image is installed: ${images} ${PREFIX}/share/corvane-control-deck/firmware")
endif()
file(STRINGS ${entry} icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=corvane-control-deck")
  message(FATAL_ERROR "the desktop entry names the icon as '${icon}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
