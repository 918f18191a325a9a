# One executable per test file, registered with CTest with the environment every test runs in:
# no display, a pinned locale, and a temporary folder of its own.
set(HADIRAMA_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/support/lsan.supp)

# The throwaway PostgreSQL server of a test run (see tests/CMakeLists.txt): its folder, which holds
# its Unix socket (short, as a socket's path must be), and the URI of its maintenance database.
string(MD5 HADIRAMA_BUILD_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${HADIRAMA_BUILD_HASH}" 0 10 HADIRAMA_BUILD_HASH)
set(HADIRAMA_TEST_POSTGRES_DIR "/tmp/hadirama-pg-${HADIRAMA_BUILD_HASH}")
set(HADIRAMA_TEST_POSTGRES_PORT 54329)
set(HADIRAMA_TEST_POSTGRES
    "postgresql:///postgres?host=${HADIRAMA_TEST_POSTGRES_DIR}&port=${HADIRAMA_TEST_POSTGRES_PORT}&user=hadirama_test")

# The tests' runtime folder (Qt makes one in the temporary folder when none is set), private as
# Qt wants it.
set(HADIRAMA_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-home/runtime")
file(MAKE_DIRECTORY "${HADIRAMA_TEST_RUNTIME_DIR}")
file(CHMOD "${HADIRAMA_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# One CTest test running the program NAME (with the test functions given, else all of them),
# and with BOTH_ENGINES its twin TEST_postgresql on the run's PostgreSQL server.
function(hadirama_add_test_run program test labels both)
    add_test(NAME ${test} COMMAND ${program} ${ARGN})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 120 LABELS "${labels}")
    if(both)
        set_tests_properties(${test} PROPERTIES LABELS "${labels};sqlite")
        add_test(NAME ${test}_postgresql COMMAND ${program} ${ARGN})
        set_tests_properties(${test}_postgresql PROPERTIES
            ENVIRONMENT "${environment_postgresql};HADIRAMA_TEST_ENGINE=postgresql;HADIRAMA_TEST_POSTGRES=${HADIRAMA_TEST_POSTGRES}"
            TIMEOUT 120
            LABELS "${labels};postgresql"
            FIXTURES_REQUIRED postgresql)
    endif()
endfunction()

# hadirama_add_test(NAME SOURCES ... [LIBS ...] [BOTH_ENGINES])
# BOTH_ENGINES: the test touches the attendance database and runs once per engine: NAME on SQLite
# files, NAME_postgresql on the run's PostgreSQL server (CTest labels sqlite and postgresql).
# KIND labels what the test drives: unit (logic classes, the default), window (windows, offscreen)
# or system (the programs as processes); SLOW adds the label slow, which scripts/test --quick
# leaves out.
# PARTS splits a slow program into tests that CTest runs side by side: each entry
# "PART:function,function" is a test NAME_PART running those test functions (and NAME_PART_postgresql
# with BOTH_ENGINES); the test NAME_parts fails when a function of the program is in no part.
function(hadirama_add_test name)
    cmake_parse_arguments(ARG "BOTH_ENGINES;SLOW" "KIND" "SOURCES;LIBS;PARTS" ${ARGN})
    if(NOT ARG_KIND)
        set(ARG_KIND unit)
    endif()
    set(labels ${ARG_KIND})
    if(ARG_SLOW)
        list(APPEND labels slow)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test hadirama_testsupport ${ARG_LIBS})
    # Qt's own settings, caches and runtime folder go to the build folder, never to the home of
    # whoever runs the tests or the temporary folder.
    set(environment "XDG_RUNTIME_DIR=${HADIRAMA_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/cache;QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;HADIRAMA_HOME=;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${HADIRAMA_LSAN_SUPPRESSIONS};UBSAN_OPTIONS=print_stacktrace=1")
    # The leak checker crashes while scanning the thread-local storage of the libraries the
    # PostgreSQL driver loads, so the PostgreSQL runs go without it; the SQLite runs of the same
    # tests check for leaks.
    string(REPLACE "ASAN_OPTIONS=detect_leaks=1" "ASAN_OPTIONS=detect_leaks=0" environment_postgresql "${environment}")
    if(ARG_PARTS)
        set(listed "")
        foreach(part IN LISTS ARG_PARTS)
            string(REPLACE ":" ";" fields "${part}")
            list(GET fields 0 partName)
            list(GET fields 1 functions)
            string(REPLACE "," ";" functions "${functions}")
            list(APPEND listed ${functions})
            hadirama_add_test_run(${name} ${name}_${partName} "${labels}" ${ARG_BOTH_ENGINES} ${functions})
        endforeach()
        # a test function in no part would never run: each function in exactly one
        string(REPLACE ";" "," listed "${listed}")
        add_test(NAME ${name}_parts
                 COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DLISTED=${listed}
                         -P ${CMAKE_SOURCE_DIR}/cmake/CheckTestParts.cmake)
        set_tests_properties(${name}_parts PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 60 LABELS unit)
        return()
    endif()
    if(ARG_BOTH_ENGINES)
        hadirama_add_test_run(${name} ${name} "${labels}" TRUE)
    else()
        hadirama_add_test_run(${name} ${name} "${labels}" FALSE)
    endif()
endfunction()

# Sets a property on a test and, when it runs on both engines, on its PostgreSQL twin; on a test
# split in parts, on each part.
function(hadirama_test_properties name)
    set_tests_properties(${name} PROPERTIES ${ARGN})
    if(TEST ${name}_postgresql)
        set_tests_properties(${name}_postgresql PROPERTIES ${ARGN})
    endif()
endfunction()

