$$:	nop
