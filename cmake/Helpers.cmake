include(GoogleTest)

# A GoogleTest executable registered with ctest. Tests find the real game files through
# TERRAVANE_TESTDATA and skip themselves when the folder is absent.
function(terravane_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  terravane_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE TERRAVANE_TESTDATA="${TERRAVANE_TESTDATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
