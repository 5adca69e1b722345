# cmake -DSOURCE_DIR=<top of the tree> -P cmake/CheckLayers.cmake
#
# The includes that must never exist between the parts of the program: a
# lower layer never includes a higher one, and the core never a window. Every
# file that breaks a rule is listed with the rule's reason; any fails the
# check. The windows (files in a ui/ folder) are outside the core and not
# checked here.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: give -DSOURCE_DIR=<top of the tree>")
endif()

# folders (comma between) | what their includes must not match (a regular
# expression) | why
set(rules
  "base|^(drawing|nc|link|config|machine|sim|shell|cli|terminal)/|the ground floor uses nothing above it"
  "drawing|^nc/|the model knows no NC program"
  "link|^(machine|shell)/|the link knows no engine"
  "sim|^(machine|shell)/|the simulator speaks only the wire"
  "nc|^shell/|a reader takes the slice it fills, not the state record"
  "config|^shell/|a reader takes the slice it fills, not the state record"
  "machine|^shell/|the engine takes its own state, not the state record"
  "workshop|^(shell|cli)/|the operations serve the window and tessil-cli and know neither"
  "drawing,link,nc,config,machine,workshop,sim,terminal|^Q|/ui/|the core knows no window")

# Files still on their way onto their own slices; each leaves this list as it
# stops including the state record.
set(pending
  machine/Engine.h)

set(broken "")
foreach(rule IN LISTS rules)
  # The expression may hold "|": the folders stand before the first, the
  # reason after the last.
  string(FIND "${rule}" "|" first)
  string(FIND "${rule}" "|" last REVERSE)
  string(SUBSTRING "${rule}" 0 ${first} folders)
  string(REPLACE "," ";" folders "${folders}")
  math(EXPR patternStart "${first} + 1")
  math(EXPR patternLength "${last} - ${first} - 1")
  string(SUBSTRING "${rule}" ${patternStart} ${patternLength} pattern)
  math(EXPR reasonStart "${last} + 1")
  string(SUBSTRING "${rule}" ${reasonStart} -1 reason)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
      "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
      if(file MATCHES "/ui/" OR file IN_LIST pending)
        continue()
      endif()
      file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" included
          "${line}")
        if(included MATCHES "${pattern}")
          string(APPEND broken "  ${file} includes ${included}: ${reason}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(broken)
  message(FATAL_ERROR "Includes across the layers that must not exist:\n${broken}")
endif()
message(STATUS "No include crosses the layers the wrong way.")
