include(GoogleTest)

# velmora_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [GUI] [ENVIRONMENT VAR=value...])
# Builds one GoogleTest executable and registers each of its tests with CTest.
# GUI tests get a main that creates a QApplication and run on the offscreen platform.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_warnings velmora_test_support)
  # No test writes the user's download state, even one that sets no state folder of its own.
  # The tests compare the windows' texts as written: whatever the user's language, they run
  # in the C locale, unless a test's ENVIRONMENT (which comes last) sets another.
  set(env XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state LC_ALL=C.UTF-8 LANGUAGE=
    ${ARG_ENVIRONMENT})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE velmora_gui_test_main Qt6::Test)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The discovered tests' environment is set by a script CTest runs after it has defined them:
  # gtest_discover_tests writes a list-valued property out as separate words, so that every
  # variable past the first would be lost.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

# velmora_add_replay_test(NAME EXECUTABLE CORPUS [ARGS...])
# Registers a program that replays a fuzz corpus: every file of CORPUS goes through it once.
function(velmora_add_replay_test name executable corpus)
  add_test(NAME ${name} COMMAND ${executable} ${ARGN} ${corpus})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
