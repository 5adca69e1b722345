# tessil_add_test(NAME <name> LABEL unit|component|system SOURCES ... LIBS ...)
#
# One executable per call, registered with CTest under its label so that
# `ctest -L unit` runs the quick ones. Tests run in a scratch folder of their
# own so that files the program keeps in its folder never collide.
function(tessil_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|component|system)$")
    message(FATAL_ERROR "tessil_add_test(${T_NAME}): LABEL must be unit, component or system")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tessil_testsupport GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    ENVIRONMENT "TESSIL_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENV}")
endfunction()
