# Each source folder is one static library made of every .cpp directly in it.
function(corvane_library name)
  set(srcs)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    # A folder with headers only still gives a real target, so PUBLIC links work the same.
    set(empty ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  corvane_instrument(${name})
endfunction()

# Every project library, whether corvane_library makes it or not, goes through here.
function(corvane_instrument name)
  if(CORVANE_FUZZ)
    # Coverage feedback from the libraries, not only from the harness; the sanitizer runtime that every
    # binary of a fuzz build links supplies the callbacks where libFuzzer itself is not linked.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Every ctest entry gets a time limit, so a test that hangs fails within minutes rather than at ctest's
# default of 1500 s; the window tests set their own. The test ctest_timeouts checks that none is left out.
set(CORVANE_TEST_TIMEOUT 300)

# tests/<folder>/*.cpp becomes the binary test_<folder>, run by ctest with label unit; it links the named
# libraries and the shared test support.
# Window tests live in tests/<folder>/gui/ and get the label gui.
function(corvane_tests folder)
  string(REPLACE "/" "_" tag ${folder})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(srcs)
    add_executable(test_${tag} ${srcs})
    target_link_libraries(test_${tag} PRIVATE ${ARGN} corvane_test_support GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(test_${tag} PRIVATE CORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${folder}/data")
    add_test(NAME ${tag} COMMAND test_${tag})
    set_tests_properties(${tag} PROPERTIES LABELS unit TIMEOUT ${CORVANE_TEST_TIMEOUT})
  endif()
endfunction()

# A window test: label gui and a time limit per entry. Where Xvfb is found, each entry runs on an X server
# of its own (cmake/on-own-display), and entries run side by side with each other and the rest; without
# it they take turns on the display ctest runs under. GTK's accessibility bridge and GSettings would
# start a D-Bus session on the display, which no window test needs; GTK, GLib and fontconfig keep memory
# until exit on purpose. With PER_SUITE every test suite of the program is an entry <name>.<suite> of its
# own, with a time limit of its own: the suites are listed after each link, so a new suite is never left
# out, and ctest runs them in parallel.
find_program(CORVANE_XVFB Xvfb)
set(CORVANE_GUI_TIMEOUT 120)
function(corvane_gui_test name target)
  cmake_parse_arguments(arg "PER_SUITE" "" "" ${ARGN})
  set(env "ASAN_OPTIONS=detect_leaks=0;NO_AT_BRIDGE=1;GSETTINGS_BACKEND=memory")
  set(launcher)
  set(lock)
  if(CORVANE_XVFB)
    set(launcher ${CMAKE_SOURCE_DIR}/cmake/on-own-display)
  else()
    set(lock RESOURCE_LOCK display)
  endif()
  if(NOT arg_PER_SUITE)
    add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT ${CORVANE_GUI_TIMEOUT} ENVIRONMENT "${env}"
                         ${lock})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_SPLIT_PROGRAMS ${target})
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DOUT=${suites} -P ${CMAKE_SOURCE_DIR}/cmake/GtestSuites.cmake
    BYPRODUCTS ${suites} VERBATIM)
  list(JOIN lock " " lockText)
  set(launcherText)
  if(launcher)
    set(launcherText "[==[${launcher}]==]")
  endif()
  # Read by ctest: before the first build there is one entry, which fails for want of the program.
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries.cmake)
  file(GENERATE OUTPUT ${entries} CONTENT "if(EXISTS [==[${suites}]==])
  file(STRINGS [==[${suites}]==] suites)
else()
  set(suites NOT_BUILT)
endif()
foreach(suite IN LISTS suites)
  add_test(\"${name}.\${suite}\" ${launcherText} [==[$<TARGET_FILE:${target}>]==] \"--gtest_filter=\${suite}.*\")
  set_tests_properties(\"${name}.\${suite}\" PROPERTIES LABELS gui TIMEOUT ${CORVANE_GUI_TIMEOUT}
                       ENVIRONMENT [==[${env}]==] WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${lockText})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${entries})
endfunction()

# A folder whose programs are each named once in its CMakeLists.txt by a call to `call`, which records the
# name in the folder's property <call>_named: a <prefix><name>.cpp left unnamed would silently not be built.
function(corvane_require_named prefix call)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wx/${prefix}*.cpp)
  get_property(named DIRECTORY PROPERTY ${call}_named)
  foreach(src IN LISTS found)
    get_filename_component(stem ${src} NAME_WE)
    string(REPLACE "${prefix}" "" name ${stem})
    if(NOT name IN_LIST named)
      message(FATAL_ERROR "${stem}.cpp in ${CMAKE_CURRENT_SOURCE_DIR} has no ${call}(${name} ...) line")
    endif()
  endforeach()
endfunction()

# The source of a fuzz target or benchmark: <prefix><name>.cpp in the current folder, or in its wx/ folder
# when it uses the toolkit.
function(corvane_named_source out prefix name)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}${name}.cpp)
  if(NOT EXISTS ${src})
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/wx/${prefix}${name}.cpp)
  endif()
  set(${out} ${src} PARENT_SCOPE)
endfunction()
