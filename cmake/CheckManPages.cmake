# Formats each manual page the way lintian does (man-db with warnings on, 80 columns) and fails on any
# warning, and checks that each names its program and the options the programs take.
# Run by ctest: cmake -DSOURCE_DIR=... -P CheckManPages.cmake
foreach(program corvane-control-deck corvane-deck-updater)
  set(page ${SOURCE_DIR}/doc/${program}.1)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          man --warnings -E UTF-8 -l -Tutf8 -Z ${page}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR warnings)
    message(FATAL_ERROR "${page}: ${result} ${warnings}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=200 man -l ${page}
                  OUTPUT_VARIABLE text ERROR_QUIET)
  foreach(wanted "${program} - " "--simulate" "--help" "--version" "CORVANE_SIM" "XDG_STATE_HOME")
    string(FIND "${text}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${page} does not say '${wanted}'")
    endif()
  endforeach()
endforeach()
