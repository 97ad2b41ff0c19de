width = 1+65535/5
	ld hl, width
