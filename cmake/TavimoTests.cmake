# tavimo_add_tests(PREFIX <name> LIBS <libs...> [FILES <tst files>])
# Every tests/tst_*.cpp of the calling folder becomes its own QtTest program,
# registered with CTest as <prefix>_<file name>. Tests run offscreen.
function(tavimo_add_tests)
  cmake_parse_arguments(T "" "PREFIX" "LIBS;FILES" ${ARGN})
  if(NOT T_FILES)
    file(GLOB T_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
  endif()
  foreach(src ${T_FILES})
    get_filename_component(name ${src} NAME_WE)
    set(target ${T_PREFIX}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${T_LIBS} Qt6::Test)
    # Header-only test helpers (the modal waiter) serve tests that do not link
    # the test library.
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testing)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVIMO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TAVIMO_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
      TIMEOUT 600)
  endforeach()
endfunction()
