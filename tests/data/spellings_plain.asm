; The code of spellings.asm in the plain forms.
start:
	sub	b
	sub	(hl)
	sub	(ix+5)
	sub	12h
	and	c
	and	0Fh
	and	(iy-3)
	or	d
	or	(hl)
	or	80h
	xor	a
	xor	(ix+0)
	xor	ixl
	cp	e
	cp	(hl)
	cp	iyh
	cp	-1
	cp	start & 255
	add	a,b
	adc	a,(hl)
	sbc	a,7
	ex	de,hl
	ld	hl,1337
	ld	a,48
	ld	bc,65535
	add	a,c
	adc	a,(hl)
	sbc	a,ixl
	add	a,5
	ld	a,10
	ret
	ds	2
	db	"Hi"
	db	"ok",0
	db	"Go"
