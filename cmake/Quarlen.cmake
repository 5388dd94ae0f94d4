# Helpers shared by every directory of the project.

# quarlen_add_test(NAME name SOURCES a.cc ... LIBS lib ... [LABELS l ...] [FIXTURES f ...])
# One GoogleTest executable registered as one CTest test.
function(quarlen_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  if(NOT QUARLEN_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QUARLEN_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_FIXTURES)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# quarlen_add_plugin(NAME libname SOURCES a.cc ... LIBS lib ...)
# A framework plug-in: a shared library named lib<NAME>.so in build/lib.
function(quarlen_add_plugin)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${P_NAME} SHARED ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
endfunction()

# quarlen_add_streamer_map(TARGET lib CLASSES name ...)
# Writes build/lib/<lib>.streamers, one "<class name> <library file>" a line:
# the persistent classes whose streamers library `lib` registers. A job that
# reads an event file of such a class loads the library by the class name,
# though no module of the job links it.
function(quarlen_add_streamer_map)
  cmake_parse_arguments(S "" "TARGET" "CLASSES" ${ARGN})
  set(lines "")
  foreach(class IN LISTS S_CLASSES)
    string(APPEND lines "${class} $<TARGET_FILE_NAME:${S_TARGET}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${S_TARGET}.streamers CONTENT "${lines}")
endfunction()
