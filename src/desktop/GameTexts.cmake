# Gathers every source line that holds a character outside ASCII (the game's Chinese texts, and
# anything else it shows) into one C++ raw string, so the interface font is built with exactly
# those glyphs. Run at build time whenever a source changes.
# The catalogues of po/ are gathered too, for the characters of the other languages.
#   cmake -DSRC_DIR=<src> [-DPO_DIR=<po>] -DOUT=<file> -P GameTexts.cmake
file(GLOB_RECURSE files ${SRC_DIR}/*.cpp ${SRC_DIR}/*.h)
if(PO_DIR)
  file(GLOB catalogues ${PO_DIR}/*.po)
  list(APPEND files ${catalogues})
endif()
list(SORT files)
set(text "")
foreach(f ${files})
  file(STRINGS ${f} lines ENCODING UTF-8 REGEX "[^\t -~]")
  foreach(l ${lines})
    # The raw string's own delimiter must not end it early.
    string(REPLACE ")dwtxt" ") dwtxt" l "${l}")
    string(APPEND text "${l}\n")
  endforeach()
endforeach()
set(content "// Generated from the sources at build time: every line with a non-ASCII character.\nstatic const char* const kGameTexts = R\"dwtxt(${text})dwtxt\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
