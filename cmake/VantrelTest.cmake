# vantrel_add_test(<name> SOURCES ... [LIBS ...] [BROWSER])
# One Qt Test executable per area. Every test runs headless with a short time-out per test function, so
# a message box nobody answers fails the test in a minute instead of hanging the run, and ctest ends any
# test that still runs after five minutes. BROWSER tests run under Xvfb.
function(vantrel_add_test name)
    cmake_parse_arguments(ARG "BROWSER" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vantrel_common vantrel_test_support Qt6::Test ${ARG_LIBS})
    # Autostart entries and the regional formats a test writes stay in the build tree, never the desktop
    # of whoever runs the tests; the folder is emptied before every run, so no run sees an earlier one's.
    set(config_home ${CMAKE_BINARY_DIR}/test-config/${name})
    set(env
        "QTEST_FUNCTION_TIMEOUT=60000"
        "QTWEBENGINE_DISABLE_SANDBOX=1"
        "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox --disable-background-networking"
        "VANTREL_CA_FILE=${VANTREL_TEST_CA_FILE}"
        "LC_ALL=C.UTF-8"
        "XDG_CONFIG_HOME=${config_home}")
    set(fresh_config sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" vantrel-test ${config_home})
    if(ARG_BROWSER)
        add_test(NAME ${name} COMMAND ${fresh_config} xvfb-run -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES LABELS browser)
    else()
        add_test(NAME ${name} COMMAND ${fresh_config} $<TARGET_FILE:${name}>)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
