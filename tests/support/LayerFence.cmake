# Run by ctest (cmake -P): proves that each library's include path stops at its own layer. For
# every line of the table, a one-line file that includes a header of a folder the library may
# not use must fail to compile with that library's include path, because the header is not
# found, whether the include is quoted or angled. The same file first checks that a header of
# the library's own folder is found, so a missing include path cannot pass for a fence.
# In: CXX (the compiler), TABLE (the generated table), OUT (a scratch folder).
set(failed 0)

function(fence lib own ownHeader above aboveHeader includes)
  string(REPLACE "|" ";" includes "${includes}")
  set(flags)
  foreach(i ${includes})
    list(APPEND flags -I${i})
  endforeach()
  foreach(form quoted angled)
    if(form STREQUAL "quoted")
      set(line "#include \"${aboveHeader}\"")
    else()
      set(line "#include <${aboveHeader}>")
    endif()
    set(src ${OUT}/${lib}/${form}.cpp)
    file(WRITE ${src} "#if !__has_include(<${ownHeader}>)\n#error ${lib} does not see its own ${own}/\n#endif\n${line}\n")
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${src}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(FIND "${out}" "${aboveHeader}" named)
    if(rc EQUAL 0)
      message("FENCE OPEN: ${lib} compiles ${line} (${own}/ may not use ${above}/)")
      set(failed 1 PARENT_SCOPE)
    elseif(named EQUAL -1 OR NOT out MATCHES "No such file or directory|file not found"
           OR out MATCHES "does not see its own")
      message("FENCE PROBE BROKEN: ${lib} with ${line} fails otherwise:\n${out}")
      set(failed 1 PARENT_SCOPE)
    else()
      message("${lib} refuses ${line}")
    endif()
  endforeach()
endfunction()

include(${TABLE})
if(failed)
  message(FATAL_ERROR "the layer fence does not hold: see the lines above")
endif()
