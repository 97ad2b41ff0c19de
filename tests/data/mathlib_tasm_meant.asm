; What mathlib_tasm.asm means, written for the independent assembler: reusable
; labels named, the accumulator, bcall and d suffixes spelled out. Lines that
; srcpack reports are left out, as they are kept as comments:
; lines 5, 7, 10, 11, 17, 147.







WORD_BITS: equ 16
TEN: equ 10



_PutS_mine: equ 4000h
ZERO: equ 0
BIT7: equ 80h
SIGN_MASK: equ 8000h

SMALL_MASK: equ FULL_MASK & 0FFFFh

	ORG	9D93h
	DB	0BBh,6Dh




main:
	LD	HL,1337
	LD	DE,TEN
	CALL	mul16
	LD	(result),HL
	LD	HL,0FFFFh
	LD	DE,7
	CALL	div16
	LD	(result+2),HL
	LD	HL,-42
	CALL	abs16
	LD	(result+4),HL
	LD	HL,result
	CALL	printWords
	RET




mul16:
	LD	B,H
	LD	C,L
	LD	HL,0
	LD	A,WORD_BITS
mul16_loop:
	ADD	HL,HL
	EX	DE,HL
	ADD	HL,HL
	EX	DE,HL
	JR	NC,mul16_skip
	ADD	HL,BC
mul16_skip:
	DEC	A
	JR	NZ,mul16_loop
	RET




div16:
	LD	A,H
	LD	C,L
	LD	HL,0
	LD	B,WORD_BITS
div16_loop:
	SLA	C
	RLA
	ADC	HL,HL
	SBC	HL,DE
	JR	NC,div16_fits
	ADD	HL,DE
	DEC	C
div16_fits:
	INC	C
	DJNZ	div16_loop
	ex	de,hl
	LD	H,A
	LD	L,C
	RET




abs16:
	BIT	7,H
	RET	Z
neg16:
	XOR	A
	SUB	L
	LD	L,A
	SBC	A,A
	SUB	H
	LD	H,A
	RET




cmp16:
	LD	A,H
	CP	D
	RET	NZ
	LD	A,L
	CP	E
	RET




sqrt8:
	LD	DE,1
	XOR	A
sqrt8_loop:
	OR	A
	SBC	HL,DE
	RET	C
	INC	A
	INC	DE
	INC	DE
	JR	sqrt8_loop




printWords:
	LD	B,3
printWords_loop:
	PUSH	BC
	LD	E,(HL)
	INC	HL
	LD	D,(HL)
	INC	HL
	PUSH	HL
	EX	DE,HL
	rst 28h
	dw _DispHL
	rst 28h
	dw _NewLine
	POP	HL
	POP	BC
	DJNZ	printWords_loop
	RET






clampByte:
	CP	(IX+3)
	RET	C
	LD	A,(IX+3)
	RET

maskIt:
	AND	BIT7|1
	XOR	(HL)
	OR	SMALL_MASK & 0FFh
	RET


result:
	DW	0,0,0
	ds	8
	DEFS	2
bigConst:
	DW	FULL_MASK
	DW	SIGN_MASK
	DB	48,65,"TASM",0
