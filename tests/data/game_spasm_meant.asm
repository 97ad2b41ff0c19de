; What game_spasm.asm means, written for the independent assembler: reusable
; labels named, the accumulator, bcall and d suffixes spelled out. Lines that
; srcpack reports are left out, as they are kept as comments:
; lines 5, 8, 14, 17, 23, 24, 186, 193, 233, 238, 248, 254.








SCREEN_W: equ 96
SCREEN_H: equ 64
HALF_W: equ SCREEN_W/2
MAX_DOTS: equ 24
SPEED: equ 3




playerX: equ appBackUpScreen
playerY: equ playerX+1
score: equ playerY+1
lives: equ score+2
dotTable: equ lives+1


frameMask: equ %00000111
FLAG_DEAD: equ 0
FLAG_WIN: equ 1
gameFlags: equ asm_Flag1

	org	userMem-2
	db	t2ByteTok,tAsmCmp




start:
	rst 28h
	dw _ClrLCDFull
	rst 28h
	dw _RunIndicOff
	res	appAutoScroll,(iy+appFlags)
	ld	a,HALF_W
	ld	(playerX),a
	ld	a,SCREEN_H/2
	ld	(playerY),a
	xor	a
	ld	(score),a
	ld	(score+1),a
	ld	a,3
	ld	(lives),a
	ld	(iy+gameFlags),0
	call	initDots
	call	drawAll

mainLoop:
	ei
	halt
	rst 28h
	dw _GetCSC
	cp	skClear
	jp	z,quit
	cp	skUp
	jr	nz,anon0
	ld	hl,playerY
	dec	(hl)
anon0:	cp	skDown
	jr	nz,anon1
	ld	hl,playerY
	inc	(hl)
anon1:	cp	skLeft
	jr	nz,anon2
	ld	hl,playerX
	dec	(hl)
anon2:	cp	skRight
	jr	nz,anon3
	ld	hl,playerX
	inc	(hl)
anon3:
	call	clampPlayer
	call	eatDots
	bit	FLAG_WIN,(iy+gameFlags)
	jr	nz,won
	call	drawAll
	jr	mainLoop

won:
	ld	hl,0
	ld	(curRow),hl
	ld	hl,winText
	rst 28h
	dw _PutS
	rst 28h
	dw _GetKey
quit:
	set	appAutoScroll,(iy+appFlags)
	rst 28h
	dw _ClrLCDFull
	ret




clampPlayer:
	ld	a,(playerX)
	cp	SCREEN_W-1
	jr	c,anon4
	ld	a,SCREEN_W-2
	ld	(playerX),a
anon4:	ld	a,(playerY)
	cp	SCREEN_H-1
	ret	c
	ld	a,SCREEN_H-2
	ld	(playerY),a
	ret




initDots:
	ld	hl,dotTable
	ld	b,MAX_DOTS
	ld	c,4
anon5:	ld	a,b
	and	7
	add	a,a
	add	a,a
	add	a,a
	add	a,c
	ld	(hl),a
	inc	hl
	ld	a,b
	srl	a
	srl	a
	srl	a
	add	a,a
	add	a,a
	add	a,a
	add	a,8
	ld	(hl),a
	inc	hl
	djnz	anon5
	ret




eatDots:
	ld	ix,dotTable
	ld	b,MAX_DOTS
	ld	e,0
eatLoop:
	ld	a,(ix+0)
	cp	0FFh
	jr	z,eatNext
	inc	e
	ld	hl,playerX
	sub	(hl)
	jr	nz,eatNext
	ld	a,(ix+1)
	inc	hl
	cp	(hl)
	jr	nz,eatNext
	ld	(ix+0),0FFh
	ld	hl,(score)
	ld	de,10
	add	hl,de
	ld	(score),hl
eatNext:
	inc	ix
	inc	ix
	djnz	eatLoop
	ld	a,e
	or	a
	ret	nz
	set	FLAG_WIN,(iy+gameFlags)
	ret




drawAll:
	ld	hl,plotSScreen
	ld	de,plotSScreen+1
	ld	bc,767
	ld	(hl),0
	ldir
	ld	ix,dotTable
	ld	b,MAX_DOTS
anon6:	push	bc
	ld	a,(ix+0)
	cp	0FFh

	ld	b,a
	ld	c,(ix+1)
	call	plotPixel
anon7:	pop	bc
	inc	ix
	inc	ix

	ld	a,(playerX)
	ld	b,a
	ld	a,(playerY)
	ld	c,a
	call	plotPixel
	rst 28h
	dw _GrBufCpy
	ret


plotPixel:
	ld	a,c
	ld	h,0
	ld	l,a
	add	hl,hl
	add	hl,hl
	ld	d,h
	ld	e,l
	add	hl,hl
	add	hl,de
	ld	a,b
	srl	a
	srl	a
	srl	a
	ld	e,a
	ld	d,0
	add	hl,de
	ld	de,plotSScreen
	add	hl,de
	ld	a,b
	and	frameMask
	ld	b,a
	ld	a,80h
	jr	z,anon8
shiftBit:	rrca
	djnz	shiftBit
anon8:	or	(hl)
	ld	(hl),a
	ret







; (#ifdef DEBUG: the #define of DEBUG is reported, so its block is left out; the
; condition is reported too, since the calculator takes the other branch)


winText:
	db	"YOU WIN! {|} ~",0
hiWord:

	dw	inputHigh16
	dw	-1
version:
	db	1,0
	ds	4
