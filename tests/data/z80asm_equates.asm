; System equates for the independent assembler, from data/builtins.tsv, in the
; spellings the test sources and the printed texts use; then stand-ins for
; names those texts use but do not define (the same value on both sides).
_ClrLCDFull: equ 04540h
_DispHL: equ 04507h
_GetCSC: equ 04018h
_GetKey: equ 04972h
_GrBufCpy: equ 0486Ah
_MemChk: equ 042E5h
_NewLine: equ 0452Eh
_PutS: equ 0450Ah
_RunIndicOff: equ 04570h
appAutoScroll: equ 00002h
appBackUpScreen: equ 09872h
appFlags: equ 0000Dh
asm_Flag1: equ 00021h
contrast: equ 08447h
curCol: equ 0844Ch
curRow: equ 0844Bh
kClear: equ 00009h
kDown: equ 00004h
kEnter: equ 00005h
kUp: equ 00003h
plotSScreen: equ 09340h
ProgObj: equ 00005h
progPtr: equ 09830h
pTemp: equ 0982Eh
skClear: equ 0000Fh
skDown: equ 00001h
skLeft: equ 00002h
skRight: equ 00003h
skUp: equ 00004h
textFlags: equ 00005h
textInverse: equ 00003h
userMem: equ 09D95h
; defined by the system include file, which is not packed
saferam1: equ 086ECh
saferam2: equ 08A3Ah
t2ByteTok: equ 000BBh
tAsmCmp: equ 0006Dh
; defined by lines that srcpack reports: equates wider than 16 bits, and the
; label Contrast, refused as the system name contrast, whose value the
; printed text then uses
Contrast: equ 08447h
inputHigh16: equ 01111h
longMask: equ 02222h
FULL_MASK: equ 03333h
