; rewritten.asm -- rewrite.asm with every line in a form that converts.
DELAY   equ 50              ; was: #define DELAY 50
start:
        bcall(_ClrLCDFull)
#ifdef DEBUG
        ld a,'D'
#else                       ; was: #elif VERBOSE
#if VERBOSE
        ld a,'V'
#else
        ld a,'R'
#endif
#endif
        bcall(_PutC)
        call wait           ; was: the macro WAIT
        ret
wait:                       ; the macro's body, as a subroutine
        ld b,DELAY
wait_loop:
        halt
        djnz wait_loop
        ret
