# cmake -DGROFF=groff -DPAGE=page.1 -P check_man_page.cmake
# Fails when groff reports anything about the page: every warning is a fault.
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (status ${status}):\n${out}${err}")
endif()
