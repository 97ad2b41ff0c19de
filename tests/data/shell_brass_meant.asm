; What shell_brass.asm means, written for the independent assembler: reusable
; labels named, the accumulator, bcall and d suffixes spelled out. Lines that
; srcpack reports are left out, as they are kept as comments:
; lines 5, 6, 7, 18, 26, 78, 111, 144, 162, 173, 176, 182, 219, 220.











MENU_ITEMS: equ 5
MENU_TOP: equ 1
cursorPos: equ saferam1
menuTop: equ cursorPos+1
progCount: equ menuTop+1
scratch: equ saferam2

lowMask: equ longMask & $FFFF
maskHi: equ (longMask >> 16)

	org $9D93
	db $BB,$6D




Start:
	rst 28h
	dw _ClrLCDFull
	xor a
	ld (cursorPos),a
	ld (menuTop),a
	call CountProgs
_Redraw:
	call DrawMenu
_Wait:
	rst 28h
	dw _GetKey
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
	cp MENU_ITEMS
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
	ex de,hl
	call CallHL
	jr _Redraw
CallHL:
	jp (hl)




DrawMenu:
	rst 28h
	dw _ClrLCDFull
	ld hl,0
	ld (curRow),hl
	ld hl,Title
	rst 28h
	dw _PutS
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
	cp c
	jr nz,_Plain
	set textInverse,(iy+textFlags)
_Plain:
	pop hl
	rst 28h
	dw _PutS
	res textInverse,(iy+textFlags)
	pop bc
	inc c
	djnz _Line
	ret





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
	and $1F
	cp ProgObj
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




ShowCount:
	rst 28h
	dw _ClrLCDFull
	ld hl,0
	ld (curRow),hl
	ld a,(progCount)
	ld l,a
	ld h,0
	rst 28h
	dw _DispHL
	rst 28h
	dw _GetKey
	ret
ShowMem:
	rst 28h
	dw _ClrLCDFull
	rst 28h
	dw _MemChk
	rst 28h
	dw _DispHL
	rst 28h
	dw _GetKey
	ret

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

	ret


Exit:
	rst 28h
	dw _ClrLCDFull
	res textInverse,(iy+textFlags)
	ret









Actions:
	dw ShowCount,ShowMem,Contrast,PortTest,Nothing
Title:
	db "MiniShell 1.0",0
Items:
	db "Count progs",0
	db "Free memory",0
	db "Contrast  ",0
	db "Ports",0
	db "Quit",0
Tables:
	dw lowMask, maskHi
	db 1337 & 255, 48
	db $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF
	ds 4



Wipe:
	ld hl,scratch
	ld b,8
wipe1:	ld (hl),0
	inc hl
	djnz wipe1
	ld a,(hl)
	or a
	jr z,wipe2
	ld a,10
	ld (hl),a
wipe2:	ret
wipe3:	ld b,3
wipe4:	djnz wipe4
