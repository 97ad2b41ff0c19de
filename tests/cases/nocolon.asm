; names run into a character no name holds, with or without the colon
bar?
bar? nop ; kept whole
x? equ 5
  y! .equ 6
; an instruction run into its operand is no name
dw-1
