; Lines of the PC assemblers' dialects that srcpack reads as their authors
; meant, or keeps whole as comments: {braces} | and ~ stand in comments too.
.module	dotstar
#define	SCREEN_W	96
#define	HALF	SCREEN_W/2
#define	bcall(x)	rst 28h \ .dw x
#define	DEBUG
curRow	equ	1234h
big	equ	($ffff0000 >> 16)
count	.equ	48d
	.org	9D95h
start:
	ld	b,count
_:	djnz	-_
	jr	z,+_
	dec	a
_	sub	a,b
	and	a,0Fh
	cp	a,(hl)
	in	f,(c)
	ex	hl,de
	dw	65536
	defs	4
	db	a
	db	"unterminated
#macro	pause(n)
	ld	b,n
	djnz	$
#endmacro
swap	.macro
	push	hl
	.endm
#comment
	call	notCode
#endcomment
kenter:	ret
	.fill	768,0
	PORT_LINK	.equ	0
	.equ	PORT_B 1
.again
name?:	nop
	add	c
	ld	a,0b1010
	ds	3,0FFh
macro	fasm_m x
	end if
end macro
	if	PORT_B
	end if
#define	W3	1+nop
-:	djnz	{-}
+	jr	nz,_
	END	start
