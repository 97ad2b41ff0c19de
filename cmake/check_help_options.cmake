# cmake -DPROGRAM=path -DPAGE=page.1 [-DEMULATOR=runner] -P check_help_options.cmake
# The options that `PROGRAM --help` names and those that the manual page
# describes (the option lines after each .TP) are the same.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help
                RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help: status ${status}\n${err}")
endif()
string(REGEX MATCHALL "(^|[ \n,])-(-[A-Za-z][-A-Za-z]*|[A-Za-z])[:, ]" found "${help}")
set(help_options)
foreach(item ${found})
  string(REGEX REPLACE "^[ \n,]*(-+[-A-Za-z]+).*$" "\\1" option "${item}")
  list(APPEND help_options ${option})
endforeach()

file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCHALL "\n\\.TP\n[^\n]*" items "${page}")
set(page_options)
foreach(item ${items})
  # An option stands after a blank or a quote (not inside a word such as 8xv-file).
  string(REGEX MATCHALL "[ \"]-(-[A-Za-z][-A-Za-z]*|[A-Za-z])" options "${item}")
  foreach(option ${options})
    string(REGEX REPLACE "^[ \"]" "" option "${option}")
    list(APPEND page_options ${option})
  endforeach()
endforeach()

list(REMOVE_DUPLICATES help_options)
list(REMOVE_DUPLICATES page_options)
list(SORT help_options)
list(SORT page_options)
if(NOT help_options STREQUAL page_options OR help_options STREQUAL "")
  message(FATAL_ERROR "--help names: ${help_options}\n${PAGE} describes: ${page_options}")
endif()
