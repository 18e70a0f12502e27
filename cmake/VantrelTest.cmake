# vantrel_add_test(<name> SOURCES ... [LIBS ...] [BROWSER | CORE])
# One Qt Test executable per area. Every test runs headless with a short time-out per test function, so
# a message box nobody answers fails the test in a minute instead of hanging the run, and ctest ends any
# test that still runs after five minutes. BROWSER tests run under Xvfb. CORE tests link the core library
# and the widget-free test support only, and run with no display at all: a widget that creeps into the core
# fails their configuration (vantrel_check_no_widgets), a display they reach fails their run.
function(vantrel_add_test name)
    cmake_parse_arguments(ARG "BROWSER;CORE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_CORE)
        target_link_libraries(${name} PRIVATE vantrel_common vantrel_core vantrel_test_core_support Qt6::Test
            ${ARG_LIBS})
        set_property(GLOBAL APPEND PROPERTY VANTREL_CORE_TESTS ${name})
    else()
        target_link_libraries(${name} PRIVATE vantrel_common vantrel_test_support Qt6::Test ${ARG_LIBS})
    endif()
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
        if(NOT ARG_CORE)
            list(APPEND env "QT_QPA_PLATFORM=offscreen")
        endif()
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    if(ARG_CORE)
        set_tests_properties(${name} PROPERTIES LABELS core ENVIRONMENT_MODIFICATION
            "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;QT_QPA_PLATFORM=unset:")
    endif()
endfunction()

# Fails the configuration when target reaches, through what it links, a library whose name matches pattern.
function(vantrel_check_links target pattern)
    set(todo ${target})
    set(seen)
    while(todo)
        list(POP_FRONT todo current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current MATCHES "${pattern}")
            message(FATAL_ERROR "${target} must not reach ${current}")
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(imported ${current} IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(direct ${current} LINK_LIBRARIES)
        get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(lib ${direct} ${iface})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            if(lib AND NOT lib MATCHES "NOTFOUND$" AND NOT lib MATCHES "^\\$<")
                list(APPEND todo ${lib})
            endif()
        endforeach()
    endwhile()
endfunction()

# Fails the configuration when target reaches Qt Widgets, Qt WebEngine or a library of the program's
# windows: the core library and the tests that run without a display.
function(vantrel_check_no_widgets target)
    vantrel_check_links(${target} "^(Qt6?::(Widgets|WebEngine|OpenGLWidgets|PrintSupport).*|vantrel_(app|gui|browser|gui_shared|updater|platform_widgets|platform_webengine|platform|test_support))$")
endfunction()

# Fails the configuration when a source of folder (relative to the source root) includes a project header
# whose path matches pattern (optional): a lower layer never includes a higher one, whatever it links. In
# every folder, a form's header ui_<Form>.h may be included only beside <Form>.ui: a form belongs to the
# library of its class, and nothing else reaches into its widgets.
function(vantrel_check_includes folder)
    set(pattern "${ARGV1}")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(source ${sources})
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        get_filename_component(source_dir ${source} DIRECTORY)
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
            if(pattern AND header MATCHES "${pattern}")
                message(FATAL_ERROR "${name} must not include ${header}")
            endif()
            if(header MATCHES "(^|/)ui_([^/]*)\\.h$")
                if(NOT EXISTS ${source_dir}/${CMAKE_MATCH_2}.ui)
                    message(FATAL_ERROR "${name} must not include ${header}: the form is not beside it")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()
