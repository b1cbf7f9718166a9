# Fails when a source file reaches past its layer. Run as a build step:
#   cmake -DSRC=<src folder> -DSTAMP=<file to touch> -P CheckLayers.cmake
#
# Layers, lowest first; a file may include headers of its own layer and those below:
#   0 data                            the data file and its rules
#   1 ui                              shared widgets and the journal list
#   2 entries, query, settings, about the dialogs
#   3 main, app                       the main window and start-up
# Headers under data/internal are the engine wrapper: only data itself includes them.
# Includes are by file name only, so a path such as "../main/FrmMain.h" is refused too.

set(layer_data 0)
set(layer_ui 1)
set(layer_entries 2)
set(layer_query 2)
set(layer_settings 2)
set(layer_about 2)
set(layer_main 3)
set(layer_app 3)

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")

# Where each header lives.
foreach(f IN LISTS sources)
  if(f MATCHES "\\.h$")
    get_filename_component(name "${f}" NAME)
    string(REGEX MATCH "^[^/]+" folder "${f}")
    set(home_${name} "${folder}")
    if(f MATCHES "^data/internal/")
      set(internal_${name} TRUE)
    endif()
  endif()
endforeach()

set(problems "")
foreach(f IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${f}")
  set(mine ${layer_${folder}})
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    if(inc MATCHES "/")
      string(APPEND problems "  ${f}: include \"${inc}\" by its file name only\n")
      continue()
    endif()
    if(NOT DEFINED home_${inc})
      continue() # generated (Version.h) or a moc file
    endif()
    if(internal_${inc} AND NOT folder STREQUAL "data")
      string(APPEND problems "  ${f}: \"${inc}\" is private to src/data\n")
    endif()
    set(theirs ${layer_${home_${inc}}})
    if(theirs GREATER mine)
      string(APPEND problems
        "  ${f}: \"${inc}\" belongs to src/${home_${inc}}, a layer above src/${folder}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Layering broken:\n${problems}")
endif()
file(TOUCH "${STAMP}")
