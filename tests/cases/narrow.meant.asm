;#SECTION "MAIN", CODE

width equ	1 + 65535 / 5
	ld	hl, width
