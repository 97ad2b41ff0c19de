; hello.asm: clear the screen, greet, draw a row of stars and wait
; for a key.  A plain TI-83 Plus assembly program (run it with Asm().

MSGROW    .equ  3               ; home screen row of the greeting
STARROW   = MSGROW + 2

          .org  $9D93
          .db   $BB, $6D        ; assembly program token

Start:
          bcall(_ClrLCDFull)
          res   textInverse, (iy+textFlags)
          ld    a, MSGROW
          ld    (curRow), a
          xor   a
          ld    (curCol), a
          ld    hl, Greeting
          bcall(_PutS)

; Draw the stars described by the two bytes at Stars.
          ld    a, STARROW
          ld    (curRow), a
          xor   a
          ld    (curCol), a
          ld    ix, Stars
          ld    b, (ix+0)       ; how many
DrawStar:
          ld    a, (ix+1)       ; which character
          bcall(_PutC)
          djnz  DrawStar

          bcall(_GetKey)        ; wait for any key
          bcall(_ClrLCDFull)
          ret

Greeting: .db   "Hello, world!", 0
Stars:    .db   12, '*'
