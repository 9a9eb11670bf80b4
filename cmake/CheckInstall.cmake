# Installs the build into a scratch prefix and checks that the desktop entry and the icon it names are
# where the desktop looks for them. Run by ctest: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry ${PREFIX}/share/applications/corvane-control-deck.desktop)
set(expected ${entry} ${PREFIX}/share/corvane-control-deck/ProjectResources.res)
foreach(size 48 128 256)
  list(APPEND expected ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/corvane-control-deck.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${entry} icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=corvane-control-deck")
  message(FATAL_ERROR "the desktop entry names the icon as '${icon}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
