;-----------------------------------------------------------------------------
; DOTGAME - a small dot-eating game for the TI-83 Plus
; written for spasm: assemble with  spasm dotgame.asm dotgame.8xp
;-----------------------------------------------------------------------------
#include "ti83plus.inc"

.nolist
#define	bcall(xxxx)	rst 28h \ .dw xxxx
#define	SCREEN_W	96
#define	SCREEN_H	64
#define	HALF_W		SCREEN_W/2
#define	MAX_DOTS	24
#define	SPEED		3
#define	DEBUG
.list

curRow		equ	1234h		; our own text row (the OS one is elsewhere)
playerX		equ	appBackUpScreen
playerY		equ	playerX+1
score		equ	playerY+1	; 2 bytes
lives		equ	score+2
dotTable	equ	lives+1		; MAX_DOTS*2 bytes
inputMask	equ	$ffff0000
inputHigh16	equ	((inputMask & $ffff0000) >> 16)
frameMask	equ	%00000111
FLAG_DEAD	= 0
FLAG_WIN	= 1
gameFlags	equ	asm_Flag1

	.org	userMem-2
	.db	t2ByteTok,tAsmCmp

;-----------------------------------------------------------------------------
; start: set the game up and run the main loop
;-----------------------------------------------------------------------------
start:
	bcall(_ClrLCDFull)
	bcall(_RunIndicOff)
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
	bcall(_GetCSC)
	cp	skClear
	jp	z,quit
	cp	skUp
	jr	nz,+_
	ld	hl,playerY
	dec	(hl)
_	cp	skDown
	jr	nz,+_
	ld	hl,playerY
	inc	(hl)
_:	cp	skLeft
	jr	nz,_
	ld	hl,playerX
	dec	(hl)
_:	cp	skRight
	jr	nz,_
	ld	hl,playerX
	inc	(hl)
_:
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
	bcall(_PutS)
	bcall(_GetKey)
quit:
	set	appAutoScroll,(iy+appFlags)
	bcall(_ClrLCDFull)
	ret

;-----------------------------------------------------------------------------
; clampPlayer: keep the player inside the screen
;-----------------------------------------------------------------------------
clampPlayer:
	ld	a,(playerX)
	cp	a,SCREEN_W-1
	jr	c,+_
	ld	a,SCREEN_W-2
	ld	(playerX),a
_	ld	a,(playerY)
	cp	a,SCREEN_H-1
	ret	c
	ld	a,SCREEN_H-2
	ld	(playerY),a
	ret

;-----------------------------------------------------------------------------
; initDots: put MAX_DOTS dots on a grid
;-----------------------------------------------------------------------------
initDots:
	ld	hl,dotTable
	ld	b,MAX_DOTS
	ld	c,4
_:	ld	a,b
	and	a,7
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
	djnz	-_
	ret

;-----------------------------------------------------------------------------
; eatDots: a dot under the player is eaten (x set to 0FFh)
;-----------------------------------------------------------------------------
eatDots:
	ld	ix,dotTable
	ld	b,MAX_DOTS
	ld	e,0			; dots still standing
eatLoop:
	ld	a,(ix+0)
	cp	a,0FFh
	jr	z,eatNext
	inc	e
	ld	hl,playerX
	sub	a,(hl)
	jr	nz,eatNext
	ld	a,(ix+1)
	inc	hl
	cp	a,(hl)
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
	or	a,a
	ret	nz
	set	FLAG_WIN,(iy+gameFlags)
	ret

;-----------------------------------------------------------------------------
; drawAll: clear the buffer, draw dots and the player, copy to the screen
;-----------------------------------------------------------------------------
drawAll:
	ld	hl,plotSScreen
	ld	de,plotSScreen+1
	ld	bc,767
	ld	(hl),0
	ldir
	ld	ix,dotTable
	ld	b,MAX_DOTS
_:	push	bc
	ld	a,(ix+0)
	cp	a,0FFh
	jr	z,++_
	ld	b,a
	ld	c,(ix+1)
	call	plotPixel
_:	pop	bc
	inc	ix
	inc	ix
	djnz	--_
	ld	a,(playerX)
	ld	b,a
	ld	a,(playerY)
	ld	c,a
	call	plotPixel
	bcall(_GrBufCpy)
	ret

; plotPixel: set pixel (b,c) in plotSScreen
plotPixel:
	ld	a,c
	ld	h,0
	ld	l,a
	add	hl,hl
	add	hl,hl
	ld	d,h
	ld	e,l
	add	hl,hl
	add	hl,de			; hl = y*12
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
	and	a,frameMask
	ld	b,a
	ld	a,80h
	jr	z,+_
shiftBit:	rrca
	djnz	shiftBit
_:	or	a,(hl)
	ld	(hl),a
	ret

#macro	pause(n)
	ld	b,n
	djnz	$
#endmacro

#ifdef DEBUG
debugWait:
	ld	b,SPEED
	djnz	$
	ret
#endif

winText:
	.db	"YOU WIN! {|} ~",0
hiWord:
	.dw	65536
	.dw	inputHigh16
	.dw	-1
version:
	.db	1,0
	.fill	4,0
	.echoln	"dotgame size: ",$-start
.end
