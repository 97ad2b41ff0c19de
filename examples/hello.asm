;;; hello.asm -- a greeting with a small menu, for the TI-83 Plus
;
; Run it from the home screen with Asm(prgmHELLO).  It greets you,
; then offers three little demonstrations:
; - 1: a counter that runs until you press a key,
; - 2: a field of random stars drawn into the graph buffer,
; - 3: the scan code of every key you press, in hexadecimal.
; CLEAR leaves the program.
;
; The system equates (bcall names such as _PutS, RAM locations
; such as curRow, key codes, flag names) are known to the
; calculator's assembler, so no include file is needed.
;

          .nolist
          .list

;;; Tokens and constants

t2ByteTok .equ  0BBh            ; two-byte token prefix
tAsmCmp   .equ  6Dh             ; token of a compiled assembly program

TITLEROW  .equ  0
MENUROW   =     TITLEROW + 2    ; first menu line
STARCOUNT equ   40              ; stars per picture
COUNTROW  .equ  3
COUNTCOL  .equ  5
SCREENW   .equ  96              ; pixels across
BYTESROW  .equ  SCREENW / 8     ; bytes per row of the graph buffer
LFSRTAPS  .equ  %00011101       ; feedback taps of the random generator
EOT       .equ  0FFh

;;; Variables: they live in appBackUpScreen, 768 bytes of RAM
;;; that nothing else uses while the program runs.

RandSeed  .equ  appBackUpScreen ; one byte
Counted   .equ  RandSeed + 1    ; one word
KeyCount  .equ  Counted + 2     ; one byte

          .org  $9D93
          .db   t2ByteTok, tAsmCmp

;;; Start: set up, greet, then run the menu until CLEAR

Start:
          bcall(_RunIndicOff)
          res   appAutoScroll, (iy+appFlags)
          ld    a, r            ; a seed from R,
          or    1               ; never zero
          ld    (RandSeed), a
          xor   a
          ld    (KeyCount), a
          call  Greet
MainMenu:
          call  DrawMenu
          b_call(_GetKey)
          cp    kClear
          jr    z, Quit
          cp    k1
          jr    nz, NotCounter
          call  Counter
          jr    MainMenu
NotCounter:
          cp    k2
          jr    nz, NotStars
          call  StarField
          jr    MainMenu
NotStars:
          cp    k3
          jr    nz, MainMenu    ; any other key: draw the menu again
          call  KeyCodes
          jr    MainMenu

Quit:     bcall(_ClrLCDFull)
          bcall(_HomeUp)
          ld    hl, Message
          bcall(_PutS)
          bcall(_NewLine)
          set   appAutoScroll, (iy+appFlags)
          res   onInterrupt, (iy+onFlags)   ; forget a pending ON
          ret

;;; Greet: the title in inverse text and a short pause

Greet:
          bcall(_ClrLCDFull)
          set   textInverse, (iy+textFlags)
          ld    hl, TITLEROW * 256 + 0
          ld    (curRow), hl
          ld    hl, TitleText
          bcall(_PutS)
          res   textInverse, (iy+textFlags)
          ld    b, 30           ; about half a second
GreetWait:
          ei
          halt                  ; one timer interrupt
          djnz  GreetWait
          ret

;;; DrawMenu: every line of MenuTable at its place
;
; Each entry holds a row, a column and the address of a
; zero-terminated string; the byte EOT ends the table.  IX walks
; the table four bytes at a time.

DrawMenu:
          bcall(_ClrLCDFull)
          ld    ix, MenuTable
DrawMenuLine:
          ld    a, (ix+0)
          cp    EOT
          ret   z
          ld    (curRow), a
          ld    a, (ix+1)
          ld    (curCol), a
          ld    l, (ix+2)
          ld    h, (ix+3)
          bcall(_PutS)
          ld    de, 4
          add   ix, de
          jr    DrawMenuLine

;;; Counter: count up on the home screen until a key is pressed

Counter:
          bcall(_ClrLCDFull)
          ld    hl, 0
          ld    (Counted), hl
CounterLoop:
          ld    hl, COUNTCOL * 256 + COUNTROW
          ld    (curRow), hl    ; row and column in one word
          ld    hl, (Counted)
          bcall(_DispHL)
          ld    hl, (Counted)
          inc   hl
          ld    (Counted), hl
          bcall(_GetCSC)        ; zero while no key is down
          or    a
          jr    z, CounterLoop
          ret

;;; StarField: random stars in the graph buffer, then wait for a key

StarField:
          call  ClearBuffer
          ld    b, STARCOUNT
StarLoop:
          push  bc
          call  NextRandom
          and   63
          ld    e, a            ; y: 0 to 63
          call  NextRandom
          and   63
          ld    c, a
          call  NextRandom
          and   31
          add   a, c            ; x: 0 to 94
          call  SetPixel
          pop   bc
          djnz  StarLoop
          bcall(_GrBufCpy)
          bcall(_GetKey)
          ret

;;; KeyCodes: the scan code of each key, until CLEAR

KeyCodes:
          bcall(_ClrLCDFull)
          ld    hl, 0
          ld    (curRow), hl
          ld    hl, KeysText
          bcall(_PutS)
KeyWait:
          bcall(_GetCSC)
          or    a
          jr    z, KeyWait
          cp    skClear
          ret   z
          push  af
          ld    a, (KeyCount)
          and   7                         ; eight codes per screen row
          add   a, a
          add   a, a                      ; four columns per code
          ld    (curCol), a
          ld    a, 2
          ld    (curRow), a
          ld    hl, KeyCount
          inc   (hl)
          pop   af
          call  DispHexA
          jr    KeyWait

; NextRandom: A = the next byte of an 8-bit linear feedback shift
; register.  Destroys nothing else.
NextRandom:
          ld    a, (RandSeed)
          add   a, a
          jr    nc, @f
          xor   LFSRTAPS
@:        ld    (RandSeed), a
          ret

; SetPixel: turn on the pixel at x = A, y = E in plotSScreen.
;   The byte is plotSScreen + 12 * y + x / 8; the bit is 7 - x % 8.
SetPixel:
          push  bc \ push de \ push hl
          ld    c, a
          ld    d, 0
          ld    h, d
          ld    l, e
          add   hl, hl          ; 2y
          add   hl, de          ; 3y
          add   hl, hl
          add   hl, hl          ; 12y
          srl   a
          srl   a
          srl   a               ; x / 8
          ld    e, a
          add   hl, de
          ld    de, plotSScreen
          add   hl, de
          ld    a, c
          and   7
          ld    b, a
          ld    a, 10000000b    ; bit 7 for x % 8 = 0
          jr    z, SetPixelOr
SetPixelShift:
          rrca
          djnz  SetPixelShift
SetPixelOr:
          or    (hl)
          ld    (hl), a
          pop   hl \ pop de \ pop bc
          ret

; ClearBuffer: zero the 768 bytes of plotSScreen.
ClearBuffer:
          ld    hl, plotSScreen
          ld    (hl), 0
          ld    de, plotSScreen + 1
          ld    bc, 64 * BYTESROW - 1
          ldir
          ret

; DispHexA: print A as two hexadecimal digits at the cursor.
DispHexA:
          push  af
          rrca
          rrca
          rrca
          rrca
          call  HexDigit
          pop   af
HexDigit:
          and   0Fh
          add   a, '0'
          cp    '9' + 1
          jr    c, @f           ; 0-9
          add   a, 'A' - '0' - 10
@:        bcall(_PutC)
          ret

#ifdef DEBUG
; Only in a debugging build: show the seed at the top right.
ShowSeed:
          ld    hl, 0 * 256 + 14
          ld    (curRow), hl
          ld    a, (RandSeed)
          jp    DispHexA
#endif

;;; Data

TitleText:
          .db   "  Hello, world! ", 0
MenuCounter:
          .asciz "1: Counter"
MenuStars:
          .db   "2: Stars", 0
MenuKeys:
          .db   "3: Key codes", 0
MenuQuit:
          .db   "CLEAR: Quit", 0
KeysText:
          .db   "Scan codes:", 0

MenuTable:
          .db   MENUROW, 1
          .dw   MenuCounter
          .db   MENUROW + 1, 1
          .dw   MenuStars
          .db   MENUROW + 2, 1
          .dw   MenuKeys
          .db   MENUROW + 4, 1
          .dw   MenuQuit
          .db   EOT

; The farewell, written with .ascii and an explicit zero byte.
Message:  .ascii "Done."
          .db   0

          .end
