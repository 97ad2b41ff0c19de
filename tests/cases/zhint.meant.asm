;#SECTION "MAIN", CODE

@:
	nop
