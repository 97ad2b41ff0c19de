; Lines whose names, values or comments would change without a word:
; comments that begin with '*', flags, second definitions, the precedence
; rule, names the calculator cannot hold, wide intermediate values.
; *-* LINK CHECK *+*
;* note
#ifndef	GUARD
#define	GUARD
#endif
#define	FAST
#ifdef	FAST
	nop
#endif
#undef	FAST
#ifndef	FAST
	ret
#endif
mapTable:
WEAPONSHOP	=	($-mapTable)/2
weaponShop:
twice	equ	1
twice	equ	2
#if	TI83
mode	equ	1
#else
mode	equ	2
#endif
	ld	hl,mapTable+twice*2
#if	$&255>0
#endif
Err.NullString:	ret
disphl_skip_initial_leading_nonzero_actions:	ret
	dw	(saveSScreen*2)/4
	dw	('a'*700)/2
	dw	(1<<41)/2
	dw	(1<<100)*0/2
a@b:
a@b:
_scrollUp	equ	4534h
	ld	a,-_*-_
