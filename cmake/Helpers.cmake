include(GoogleTest)

# A GoogleTest executable registered with ctest. Tests find the real game files through
# TERRAVANE_TESTDATA and skip themselves when the folder is absent. A parameterised test is
# registered by the name its suite's name generator gives, without the printed parameter, so
# that names stay the same from build to build.
function(terravane_gtest name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  terravane_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE TERRAVANE_TESTDATA="${TERRAVANE_TESTDATA_DIR}")
  # SERIAL: its tests run with no other test beside them.
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 RUN_SERIAL ${serial})
endfunction()

# A Qt Test executable for forms and dialogs, run offscreen by ctest. The sources provide main().
function(terravane_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  terravane_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE TERRAVANE_TESTDATA="${TERRAVANE_TESTDATA_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A benchmark program also run by ctest, one round of each case, so that a case that no longer
# runs fails the tests instead of waiting for the next measurement (brindlex/bench/steady).
function(terravane_bench_check name)
  if(TERRAVANE_TESTS)
    add_test(NAME ${name}_once COMMAND ${name} --steady_once --benchmark_min_time=0.001)
    set_tests_properties(${name}_once PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
