# vantrel_headers(<target> <PUBLIC|PRIVATE> <folder>...)
# Gives target an include root of its own that holds only the folders named (relative to the source root), each
# under the name it is included by: src/core as "core/...", tests as "tests/...". The root is a folder of links
# in the build tree, so a header is found only through the targets that link the library it belongs to, and
# a library's generated ui_*.h (AUTOUIC, private to it) through none other.
function(vantrel_headers target visibility)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(folder ${ARGN})
        string(REGEX REPLACE "^src/" "" name ${folder})
        get_filename_component(parent ${root}/${name} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${visibility} ${root})
endfunction()
