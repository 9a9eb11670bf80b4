# Formats each manual page the way lintian does (man-db with warnings on, 80 columns) and fails on any
# warning, and checks that each names its program and what the program takes.
# Run by ctest: cmake -DSOURCE_DIR=... -P CheckManPages.cmake
set(corvane-control-deck.1 --simulate --help --version CORVANE_SIM XDG_STATE_HOME)
set(corvane-deck-updater.1 --simulate --help --version CORVANE_SIM XDG_STATE_HOME
    "ships no firmware image" DeckXL.bcd DeckSL.bcd
    "$XDG_STATE_HOME/corvane-control-deck/CorvaneDeckUpdater-<UTC time>.log"
    "A line on standard error names the file saved, or says why the log could not be saved")
set(corvane-deck-driver-helper.8 "unbind|bind GUID" pkexec org.corvane.deck.driver-handover)
foreach(name corvane-control-deck.1 corvane-deck-updater.1 corvane-deck-driver-helper.8)
  set(page ${SOURCE_DIR}/doc/${name})
  string(REGEX REPLACE "\\.[0-9]$" "" program ${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          man --warnings -E UTF-8 -l -Tutf8 -Z ${page}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR warnings)
    message(FATAL_ERROR "${page}: ${result} ${warnings}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=200 man -l ${page}
                  OUTPUT_VARIABLE text ERROR_QUIET)
  # Justified lines stretch the spaces between words and fill breaks lines anywhere.
  string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
  foreach(wanted "${program} - " ${${name}})
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page} does not say '${wanted}'")
    endif()
  endforeach()
endforeach()
