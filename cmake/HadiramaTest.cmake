# One executable per test file, registered with CTest with the environment every test runs in:
# no display, a pinned locale, and a temporary folder of its own.
set(HADIRAMA_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/support/lsan.supp)

function(hadirama_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test hadirama_testsupport ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;HADIRAMA_HOME=;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${HADIRAMA_LSAN_SUPPRESSIONS};UBSAN_OPTIONS=print_stacktrace=1"
        TIMEOUT 120)
endfunction()
