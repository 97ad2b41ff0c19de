; rewrite.asm -- lines that srcpack keeps as comments (see the README's
; user's guide); rewritten.asm is the same program in a form that converts.
#include "ti83plus.inc"
#define DELAY 50
start:
        bcall(_ClrLCDFull)
#ifdef DEBUG
        ld a,'D'
#elif VERBOSE
        ld a,'V'
#else
        ld a,'R'
#endif
        bcall(_PutC)
        WAIT
        ret
WAIT    macro
        ld b,DELAY
wait_loop:
        halt
        djnz wait_loop
        endm
