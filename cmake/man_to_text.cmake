# Render the manual page PAGE as plain text into OUT with groff (GROFF), with
# CR LF line ends for Windows editors. Bold and underline are left out (-b -u),
# and the overstrikes that remain (a bullet is "+", backspace, "o") keep their
# last character, as col -b would: a Windows editor shows a backspace as a box.
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}: ${errors}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
if(text MATCHES "[${backspace}\r]")
  message(FATAL_ERROR "the text of ${PAGE} still holds a backspace or carriage return")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
