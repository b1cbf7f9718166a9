# Fails when a source file reaches past its layer. Run as a build step:
#   cmake -DSRC=<src folder> -DSTAMP=<file to touch> -P CheckLayers.cmake
#
# Layers, lowest first; a file may include headers of its own folder and of the layers below:
#   0 data                            the data file and its rules
#   1 ui                              shared widgets and the journal list
#   2 entries, query, settings, about, history   the dialogs
#   3 main, app                       the main window and start-up
# Between two folders of one layer only the edges listed below are allowed: start-up opens
# the main window, nothing else. One dialog never includes another; the main window opens
# them all. A folder that is not in this map is refused until it is placed in it.
# Headers under data/internal are the engine wrapper: only data itself includes them.
# Includes are by file name only, so a path such as "../main/FrmMain.h" is refused too.
# A header generated at configure time (Version.h from data/Version.h.in) lives where its
# template does.

set(layer_data 0)
set(layer_ui 1)
set(layer_entries 2)
set(layer_query 2)
set(layer_settings 2)
set(layer_about 2)
set(layer_history 2)
set(layer_main 3)
set(layer_app 3)

set(allowed_app_main TRUE)

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
file(GLOB_RECURSE templates RELATIVE "${SRC}" "${SRC}/*.h.in")

set(problems "")

# Where each header lives.
foreach(f IN LISTS sources templates)
  get_filename_component(name "${f}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  string(REGEX MATCH "^[^/]+" folder "${f}")
  if(NOT DEFINED layer_${folder})
    string(APPEND problems "  ${f}: src/${folder} has no layer in cmake/CheckLayers.cmake\n")
  endif()
  if(name MATCHES "\\.h$")
    if(DEFINED home_${name})
      string(APPEND problems "  ${f}: a second header named ${name}\n")
    endif()
    set(home_${name} "${folder}")
    if(f MATCHES "^data/internal/")
      set(internal_${name} TRUE)
    endif()
  endif()
endforeach()

foreach(f IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${f}")
  if(NOT DEFINED layer_${folder})
    continue() # said above
  endif()
  set(mine ${layer_${folder}})
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    # A header of the program's own between angle brackets would be found through the
    # include paths of its library, past every rule below: it is refused as such.
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      get_filename_component(base "${CMAKE_MATCH_1}" NAME)
      if(DEFINED home_${base})
        string(APPEND problems "  ${f}: include \"${base}\" in quotes, not <${CMAKE_MATCH_1}>\n")
      endif()
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    if(inc MATCHES "/")
      string(APPEND problems "  ${f}: include \"${inc}\" by its file name only\n")
      continue()
    endif()
    if(NOT DEFINED home_${inc})
      continue() # a moc file
    endif()
    set(home ${home_${inc}})
    if(internal_${inc} AND NOT folder STREQUAL "data")
      string(APPEND problems "  ${f}: \"${inc}\" is private to src/data\n")
    endif()
    set(theirs ${layer_${home}})
    if(theirs GREATER mine)
      string(APPEND problems
        "  ${f}: \"${inc}\" belongs to src/${home}, a layer above src/${folder}\n")
    elseif(theirs EQUAL mine AND NOT home STREQUAL folder AND NOT allowed_${folder}_${home})
      string(APPEND problems
        "  ${f}: \"${inc}\" belongs to src/${home}, beside src/${folder} in its layer\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Layering broken:\n${problems}")
endif()
file(TOUCH "${STAMP}")
