;#SECTION "MAIN", CODE

; fasmg blocks
; *repeat 3
	nop
; *end repeat
; *while 1
; *end while
; a label still
repeat:
	ld	a, 1
	djnz	repeat
