# Writes the desktop menu's entry for the program installed in CMAKE_INSTALL_PREFIX into the applications
# folder of the user who installs: $XDG_DATA_HOME/applications, by default ~/.local/share/applications.
# `cmake --install` runs it after laying out the program folder; it also runs on its own:
#   cmake -DCMAKE_INSTALL_PREFIX=<program folder> -P cmake/InstallDesktopEntry.cmake
# The entry lives outside the program folder, so that folder holds the program's files only; removing both
# uninstalls the program.

# A string value of the entry: backslashes and control characters escaped, so the value reads back as given.
function(vantrel_desktop_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A path as the one argument of an Exec line: quoted, with the characters that are special inside quotes
# escaped and "%" doubled, then escaped once more as a string value. A folder holding blanks, quotes, "$" or
# "%" still names the one program.
function(vantrel_exec_argument out path)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    string(REPLACE "%" "%%" path "${path}")
    vantrel_desktop_string(path "\"${path}\"")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The program folder as an absolute path without a trailing "/": the entry is read from any folder.
set(vantrel_program_folder "${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH vantrel_program_folder BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
string(REGEX REPLACE "(.)/+$" "\\1" vantrel_program_folder "${vantrel_program_folder}")

# A relative XDG_DATA_HOME is no valid setting and is passed over, as desktops do.
set(vantrel_data_home "$ENV{XDG_DATA_HOME}")
if(NOT IS_ABSOLUTE "${vantrel_data_home}")
    if("$ENV{HOME}" STREQUAL "")
        message(FATAL_ERROR "Neither XDG_DATA_HOME nor HOME is set: no folder for the desktop entry.")
    endif()
    set(vantrel_data_home "$ENV{HOME}/.local/share")
endif()
# A staged installation (DESTDIR) never writes into the home folder of whoever stages it.
set(vantrel_entry "$ENV{DESTDIR}${vantrel_data_home}/applications/VantrelTool.desktop")

vantrel_exec_argument(vantrel_exec "${vantrel_program_folder}/VantrelTool")
# The program keeps its work files in its own folder; started from the menu it runs there.
vantrel_desktop_string(vantrel_path "${vantrel_program_folder}")
vantrel_desktop_string(vantrel_icon "${vantrel_program_folder}/VantrelTool.png")

message(STATUS "Installing: ${vantrel_entry}")
file(WRITE "${vantrel_entry}"
     "[Desktop Entry]\n"
     "Type=Application\n"
     "Name=青槐集云工具\n"
     "Exec=${vantrel_exec}\n"
     "Path=${vantrel_path}\n"
     "Icon=${vantrel_icon}\n"
     "Terminal=false\n"
     "Categories=Office;\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${vantrel_entry}")
