; =============================================================================
;  MiniShell - a menu shell for the TI-83 Plus (Brass source)
;  brass shell.asm shell.8xp
; =============================================================================
	.binarymode ti8x
	.tivariabletype $06
	.include "ti83plus.inc"

; ----------------------------------------------------------------------------
; constants
; ----------------------------------------------------------------------------
MENU_ITEMS	.equ 5
MENU_TOP	.equ 1
cursorPos	.equ saferam1
menuTop		.equ cursorPos+1
progCount	.equ menuTop+1
scratch		.equ saferam2
longMask	.equ $00FF00FF
lowMask		.equ longMask & $FFFF
maskHi		.equ (longMask >> 16)

	.org $9D93
	.db $BB,$6D

; ----------------------------------------------------------------------------
.module Main
; ----------------------------------------------------------------------------
Start:
	bcall(_ClrLCDFull)
	xor a
	ld (cursorPos),a
	ld (menuTop),a
	call CountProgs
_Redraw:
	call DrawMenu
_Wait:
	bcall(_GetKey)
	cp kUp
	jr z,_Up
	cp kDown
	jr z,_Down
	cp kEnter
	jr z,_Pick
	cp kClear
	jp z,Exit
	jr _Wait
_Up:
	ld a,(cursorPos)
	or a
	jr z,_Wait
	dec a
	ld (cursorPos),a
	jr _Redraw
_Down:
	ld a,(cursorPos)
	inc a
	cp a,MENU_ITEMS
	jr nc,_Wait
	ld (cursorPos),a
	jr _Redraw
_Pick:
	ld a,(cursorPos)
	ld l,a
	ld h,0
	add hl,hl
	ld de,Actions
	add hl,de
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex hl,de
	call CallHL
	jr _Redraw
CallHL:
	jp (hl)

; ----------------------------------------------------------------------------
.module Menu
; ----------------------------------------------------------------------------
DrawMenu:
	bcall(_ClrLCDFull)
	ld hl,0
	ld (curRow),hl
	ld hl,Title
	bcall(_PutS)
	ld b,MENU_ITEMS
	ld c,0
	ld hl,Items
_Line:
	push bc
	push hl
	ld a,c
	add a,MENU_TOP
	ld (curRow),a
	xor a
	ld (curCol),a
	ld a,(cursorPos)
	cp a,c
	jr nz,_Plain
	set textInverse,(iy+textFlags)
_Plain:
	pop hl
	bcall(_PutS)
	res textInverse,(iy+textFlags)
	pop bc
	inc c
	djnz _Line
	ret

; ----------------------------------------------------------------------------
.module Progs
; ----------------------------------------------------------------------------
; CountProgs: count the programs in the VAT (symbol table grows down)
CountProgs:
	ld hl,(progPtr)
	ld c,0
_Next:
	ld de,(pTemp)
	or a
	sbc hl,de
	jr z,_Done
	add hl,de
	ld a,(hl)
	and a,$1F
	cp a,ProgObj
	jr nz,_Skip
	inc c
_Skip:
	ld de,-6
	add hl,de
	ld e,(hl)
	inc e
_Name:
	dec hl
	dec e
	jr nz,_Name
	jr _Next
_Done:
	ld a,c
	ld (progCount),a
	ret

; ----------------------------------------------------------------------------
.module Actions
; ----------------------------------------------------------------------------
ShowCount:
	bcall(_ClrLCDFull)
	ld hl,0
	ld (curRow),hl
	ld a,(progCount)
	ld l,a
	ld h,0
	bcall(_DispHL)
	bcall(_GetKey)
	ret
ShowMem:
	bcall(_ClrLCDFull)
	bcall(_MemChk)
	bcall(_DispHL)
	bcall(_GetKey)
	ret
Contrast:
	ld a,(contrast)
	add a,$D8
	out ($10),a
	ret
PortTest:
	ld c,$01
	in f,(c)
	in a,(c)
	ret
Nothing:
kenter:
	ret		; {nothing} | here ~ at all

.module Main
Exit:
	bcall(_ClrLCDFull)
	res textInverse,(iy+textFlags)
	ret

.macro Print(str)
	ld hl,str
	bcall(_PutS)
.endm

; ----------------------------------------------------------------------------
; data
; ----------------------------------------------------------------------------
Actions:
	.dw ShowCount,ShowMem,Contrast,PortTest,Nothing
Title:
	.db "MiniShell 1.0",0
Items:
	.db "Count progs",0
	.db "Free memory",0
	.db "Contrast  ",0
	.db "Ports",0
	.db "Quit",0
Tables:
	.dw lowMask, maskHi
	.db 1337d & 255, 48d
	.fill 16,$FF
	.fill 4
Wipe:
	ld hl,scratch
	ld b,8
-:	ld (hl),0
	inc hl
	djnz {-}
	ld a,(hl)
	or a
	jr z,{+}
	ld a,0b1010
	ld (hl),a
+:	ret
--	ld b,3
-	djnz {-}
	djnz {--}
	.echoln "MiniShell ends at ",$
	.end
