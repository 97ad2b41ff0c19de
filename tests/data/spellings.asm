; Instructions as the PC assemblers also write them: the accumulator named
; in 8-bit arithmetic and logic or left out in add, adc and sbc, "ex hl,de",
; decimal numbers with the suffix d, binary ones with the prefix 0b, defs,
; defm and dm. spellings_plain.asm holds the same code in the plain forms.
start:
	sub	a,b
	sub	a,(hl)
	sub	a,(ix+5)
	sub	a,12h
	and	a,c
	and	a,0Fh
	and	a,(iy-3)
	or	a,d
	or	a,(hl)
	or	a,80h
	xor	a,a
	xor	a,(ix+0)
	xor	a,ixl
	cp	a,e
	cp	a,(hl)
	cp	a,iyh
	cp	a,-1
	cp	a,start & 255
	add	a,b
	adc	a,(hl)
	sbc	a,7
	ex	hl,de
	ld	hl,1337d
	ld	a,48d
	ld	bc,65535d
	add	c
	adc	(hl)
	sbc	ixl
	add	5
	ld	a,0b1010
	ret
	defs	2
	defm	"Hi"
	defm	"ok",0
	dm	"Go"
