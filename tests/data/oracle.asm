; Instruction forms and expressions in the syntax common to most Z80
; assemblers. Assembling this file and the text printed back from its packed
; form must give the same machine code.
BASE: equ 9D95h
COUNT: equ 12
MASK: equ 00001111b
OFFS: equ COUNT * 2 + 1
 org BASE
start:
 ld a,b
 ld b,(hl)
 ld (hl),e
 ld a,(ix+5)
 ld (iy-3),c
 ld (ix+OFFS),7
 ld (iy+0),0
 ld a,(bc)
 ld (de),a
 ld a,(data)
 ld (data),a
 ld hl,(data)
 ld (data),hl
 ld de,(data)
 ld (data),sp
 ld ix,(data)
 ld (data),iy
 ld sp,hl
 ld sp,ix
 ld bc,data+2
 ld ix,data-1
 ld iy,1234h
 ld a,i
 ld r,a
 ld ixh,b
 ld c,COUNT*3-1
 ld d,(COUNT+1)*2
 ld e,1+2*3
 ld h,20/3
 ld l,7-2-1
 ld a,MASK&6
 ld a,MASK|16
 ld a,MASK^3
 ld a,~MASK
 ld a,1<<3
 ld a,128>>2
 ld a,-5
 ld a,-(2+3)
 ld a,'A'
 ld a,0FEh
 ld a,17o
 ld a,101b
 add a,c
 add a,(hl)
 add a,(ix+1)
 add a,ixh
 add a,5
 add hl,de
 add ix,bc
 add iy,iy
 adc a,(iy+2)
 adc hl,sp
 sbc a,3
 sbc hl,bc
 sub d
 sub (ix-1)
 and 0F0h
 xor a
 or (hl)
 cp 10
 cp (iy+0)
 inc a
 inc (hl)
 inc (ix+4)
 inc bc
 inc ix
 dec e
 dec sp
 dec iy
 rlca
 rrca
 rla
 rra
 daa
 cpl
 scf
 ccf
 neg
 rlc b
 rrc (hl)
 rl (ix+1)
 rr (iy+2)
 sla c
 sra (ix+3)
 srl a
 bit 7,h
 bit 0,(ix+2)
 set 3,(iy+5)
 res 1,(hl)
 jp start
 jp nz,start
 jp m,start
 jp (hl)
 jp (ix)
 jr loop
 jr c,loop
 jr nc,$+4
loop:
 djnz loop
 call sub1
 call pe,sub1
 ret
 ret po
 reti
 retn
 rst 38h
 rst 0
 push af
 push ix
 pop de
 pop iy
 ex de,hl
 ex af,af'
 ex (sp),hl
 ex (sp),ix
 exx
 ldi
 ldir
 ldd
 lddr
 cpi
 cpir
 cpd
 cpdr
 ini
 inir
 ind
 indr
 outi
 otir
 outd
 otdr
 in a,(0FEh)
 in e,(c)
 out (1),a
 out (c),h
 out (c),0
 im 0
 im 1
 im 2
 di
 ei
 halt
 nop
sub1:
 rld
 rrd
 ret
data:
 db 1,2,3,COUNT
 db "text",0
 dw start,loop,1234h
 ds 4
 db 'x'
