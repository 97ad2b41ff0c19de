;******************************************************************************
;* MATHLIB.ASM  -- 16-bit math routines for the TI-83 Plus                     *
;* Assemble with TASM:  tasm -80 -i -b mathlib.z80 mathlib.bin                 *
;******************************************************************************
#include "ti83plus.inc"

#define	EQU	.equ
#define	WORD_BITS	16
#define	TEN	10
#define	ROUND(x)	((x)+1)
#define	NDEBUG

_PutS_mine	EQU	4000h	; my own entry point
ZERO		.EQU	0
BIT7		.equ	80h
SIGN_MASK	.equ	8000h
FULL_MASK	.equ	0FFFFFFFFh
SMALL_MASK	.equ	FULL_MASK & 0FFFFh

	.ORG	9D93h
	.DB	0BBh,6Dh

;------------------------------------------------------------------------------
; main: demo of the routines
;------------------------------------------------------------------------------
main:
	LD	HL,1337d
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

;------------------------------------------------------------------------------
; mul16: HL = HL * DE (low 16 bits)
;------------------------------------------------------------------------------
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

;------------------------------------------------------------------------------
; div16: HL = HL / DE, DE = remainder
;------------------------------------------------------------------------------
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
	EX	HL,DE
	LD	H,A
	LD	L,C
	RET

;------------------------------------------------------------------------------
; abs16: HL = |HL|
;------------------------------------------------------------------------------
abs16:
	BIT	7,H
	RET	Z
neg16:
	XOR	A
	SUB	A,L
	LD	L,A
	SBC	A,A
	SUB	A,H
	LD	H,A
	RET

;------------------------------------------------------------------------------
; cmp16: compare HL with DE, flags as for CP
;------------------------------------------------------------------------------
cmp16:
	LD	A,H
	CP	A,D
	RET	NZ
	LD	A,L
	CP	A,E
	RET

;------------------------------------------------------------------------------
; sqrt8: A = integer square root of HL (odd number subtraction)
;------------------------------------------------------------------------------
sqrt8:
	LD	DE,1
	XOR	A
sqrt8_loop:
	OR	A,A
	SBC	HL,DE
	RET	C
	INC	A
	INC	DE
	INC	DE
	JR	sqrt8_loop

;------------------------------------------------------------------------------
; printWords: print the three words at HL
;------------------------------------------------------------------------------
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
	B_CALL(_DispHL)
	B_CALL(_NewLine)
	POP	HL
	POP	BC
	DJNZ	printWords_loop
	RET

swapDE	macro
	EX	DE,HL
	endm

;	Tabbed	comment	with {braces}, a | bar and a ~ tilde
clampByte:			; A = min(A, (IX+3))
	CP	A,(IX+3)
	RET	C
	LD	A,(IX+3)
	RET

maskIt:
	AND	A,BIT7|1
	XOR	A,(HL)
	OR	A,SMALL_MASK & 0FFh
	RET

	.NOLIST
result:
	.DW	0,0,0
	.BLOCK	8
	DEFS	2
bigConst:
	.DW	FULL_MASK
	.DW	SIGN_MASK
	.DB	48d,65d,"TASM",0
	.LIST
	.END	main
