# Fails when the object code of a kernel in integer code (the portable and
# byte-table ones) uses a vector register: their speed on x86-64 must
# stand for a processor without a vector unit.
# OBJDUMP: the toolchain's objdump; OBJECTS: the objects of trovel_core.
foreach(source IN ITEMS portable byte_table)
  set(object "")
  foreach(candidate IN LISTS OBJECTS)
    if(candidate MATCHES "kernels/${source}\\.cpp\\.o(bj)?$")
      set(object "${candidate}")
    endif()
  endforeach()
  if(NOT object)
    message(FATAL_ERROR "no object of transcode/kernels/${source}.cpp among: ${OBJECTS}")
  endif()
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed OR NOT listing MATCHES "ConvertBlock")
    message(FATAL_ERROR "objdump could not disassemble ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]*%[xyz]mm[0-9]+[^\n]*" vector_lines "${listing}")
  if(vector_lines)
    list(JOIN vector_lines "\n" shown)
    message(FATAL_ERROR "${source}.cpp uses vector registers:\n${shown}")
  endif()
  message(STATUS "no vector register in ${object}")
endforeach()
