; *-* LINK CHECK *+*
	ld a,1+
;* note
	ret
