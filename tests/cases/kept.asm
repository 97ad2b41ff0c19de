; a line srcpack cannot convert is kept as a comment
start:	ld a, 1
	frob a
	ret
