# Writes to OUT the test suites the gtest program BINARY lists, one a line. Run after each link with
# -DBINARY=... -DOUT=... -P; the ctest entries are made from the file when ctest reads the build.
execute_process(COMMAND ${BINARY} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed: ${result}")
endif()
# A suite's line starts at the margin and ends in a dot (a typed or parameterised one adds a comment);
# its tests' lines are indented.
string(REGEX MATCHALL "(^|\n)[^ \n#][^ \n]*\\." lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  string(STRIP "${line}" suite)
  string(REGEX REPLACE "\\.$" "" suite "${suite}")
  list(APPEND suites ${suite})
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
  message(FATAL_ERROR "${BINARY} lists no test suite")
endif()
list(JOIN suites "\n" text)
file(WRITE ${OUT} "${text}\n")
