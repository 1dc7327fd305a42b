# Fails when the portable converter's object code uses a vector register:
# its speed on x86-64 must stand for a processor without a vector unit.
# OBJDUMP: the toolchain's objdump; OBJECTS: the objects of trovel_core.
foreach(object IN LISTS OBJECTS)
  if(object MATCHES "kernels/portable\\.cpp\\.o(bj)?$")
    set(portable "${object}")
  endif()
endforeach()
if(NOT portable)
  message(FATAL_ERROR "no object of transcode/kernels/portable.cpp among: ${OBJECTS}")
endif()
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${portable}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed OR NOT listing MATCHES "ConvertBlock")
  message(FATAL_ERROR "objdump could not disassemble ${portable}")
endif()
string(REGEX MATCHALL "[^\n]*%[xyz]mm[0-9]+[^\n]*" vector_lines "${listing}")
if(vector_lines)
  list(JOIN vector_lines "\n" shown)
  message(FATAL_ERROR "the portable converter uses vector registers:\n${shown}")
endif()
message(STATUS "no vector register in ${portable}")
