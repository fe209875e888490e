| rand: pseudo-random numbers for compiled programs, 56 bytes, placed as is (no relocation).
| state := state * 1103515245 + 12345 (mod 2^32); returns (state >> 8) & 0x7FFF in d0.w.
| Changes d0, d1, d2 and a0.
    .text
rand:
    lea     state(%pc),%a0
    move.w  2(%a0),%d0          | low half of the state
    move.w  %d0,%d1
    mulu.w  #0x4E6D,%d1         | low * low
    mulu.w  #0x41C6,%d0         | low * high multiplier
    move.w  (%a0),%d2
    mulu.w  #0x4E6D,%d2         | high * low multiplier
    add.w   %d2,%d0             | the cross products only matter in the high word
    swap    %d0
    clr.w   %d0
    add.l   %d0,%d1
    addi.l  #12345,%d1
    move.l  %d1,(%a0)
    move.l  %d1,%d0
    lsr.l   #8,%d0
    andi.w  #0x7FFF,%d0
    rts
    .org    50
state:
    .long   1
    .word   0
    .org    56
