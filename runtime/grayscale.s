| Four-level grey display for compiled programs, 936 bytes, placed as is (no relocation).
| GrayOn at 0, GrayOff at 804, __L_plane at 310, __D_plane at 314. Two planes of 3840 bytes
| in one heap block; a level-1 interrupt handler shows the dark plane twice as long as the
| light one: on HW1 by pointing the display port $600010 at the plane, on HW2 by copying the
| plane into $4C00 at each new LCD frame. The handler then goes on to the system's own handler.
| Both routines change d0-d2/a0-a1 only.

    .set    ROMTABLE, 0xC8
    .set    HeapAllocHigh, 0x92*4
    .set    HeapDeref, 0x96*4
    .set    HeapFree, 0x97*4
    .set    PortSet, 0x1A2*4
    .set    PortRestore, 0x1A3*4
    .set    INT1, 0x64
    .set    LCD, 0x4C00
    .set    PLANE, 3840

| Offsets from __L_plane of the driver's data.
    .set    L, 0
    .set    D, 4
    .set    OLDVEC, 8
    .set    HANDLE, 12
    .set    ACTIVE, 14
    .set    HW2, 15
    .set    PHASE, 16
    .set    TICK, 17
    .set    FRAME, 18

    .text
GrayOn:
    move.l  %a2,-(%sp)
    lea     __L_plane(%pc),%a2
    moveq   #1,%d0
    tst.b   ACTIVE(%a2)
    bne.w   .Lon_done
    pea     (7688).w                    | two planes and room to align them to 8
    move.l  (ROMTABLE).w,%a0
    move.l  HeapAllocHigh(%a0),%a0
    jsr     (%a0)
    addq.l  #4,%sp
    move.w  %d0,HANDLE(%a2)
    beq.w   .Lon_fail
    move.w  %d0,-(%sp)
    move.l  (ROMTABLE).w,%a0
    move.l  HeapDeref(%a0),%a0
    jsr     (%a0)
    addq.l  #2,%sp
    move.l  %a0,%d0
    addq.l  #7,%d0
    andi.w  #0xFFF8,%d0
    move.l  %d0,D(%a2)
    move.l  %d0,%a1
    addi.l  #PLANE,%d0
    move.l  %d0,L(%a2)
    lea     (LCD).w,%a0                 | both planes start as the current screen
    move.w  #PLANE/4-1,%d1
1:  move.l  (%a0),(%a1)
    move.l  (%a0)+,PLANE(%a1)
    addq.l  #4,%a1
    dbra    %d1,1b
    bsr.w   .Ldetect
    move.b  #2,PHASE(%a2)               | as if the light plane were shown: dark comes next
    clr.b   TICK(%a2)
    clr.b   FRAME(%a2)
    move.l  (INT1).w,OLDVEC(%a2)
    lea     .Lint1(%pc),%a0
    bclr.b  #2,0x600001                 | lift the vector write protection
    move.l  %a0,(INT1).w
    bset.b  #2,0x600001
    move.l  #0x00EF007F,-(%sp)          | PortSet(dark plane, 239, 127)
    move.l  D(%a2),-(%sp)
    move.l  (ROMTABLE).w,%a0
    move.l  PortSet(%a0),%a0
    jsr     (%a0)
    addq.l  #8,%sp
    st      ACTIVE(%a2)
    moveq   #1,%d0
.Lon_done:
    move.l  (%sp)+,%a2
    rts
.Lon_fail:
    moveq   #0,%d0
    bra.s   .Lon_done

| Hardware version from the boot code's parameter block (pointer at ROM base + $104):
| HW1 when the pointer lies far out, the block is short, or its gate array field says 1.
.Ldetect:
    clr.b   HW2(%a2)
    move.l  (ROMTABLE).w,%d0
    andi.l  #0xE00000,%d0
    move.l  %d0,%a0
    move.l  0x104(%a0),%a1
    move.l  %a1,%d1
    sub.l   %d0,%d1
    cmpi.l  #0x10000,%d1
    bcc.s   1f
    cmpi.w  #22,(%a1)
    bls.s   1f
    cmpi.l  #1,22(%a1)
    beq.s   1f
    st      HW2(%a2)
1:  rts

    .org    310
__L_plane:
    .long   LCD
__D_plane:
    .long   LCD
    .long   0                           | OLDVEC
    .word   0                           | HANDLE
    .byte   0, 0, 0, 0, 0, 0            | ACTIVE, HW2, PHASE, TICK, FRAME, spare

| Level-1 auto-interrupt (256 Hz on HW2, about 350 Hz on HW1).
.Lint1:
    movem.l %d0-%d7/%a0-%a6,-(%sp)
    lea     __L_plane(%pc),%a6
    tst.b   HW2(%a6)
    bne.s   .Lhw2
    addq.b  #1,TICK(%a6)                | HW1: a new plane every second tick
    btst.b  #0,TICK(%a6)
    bne.s   .Lout
    bsr.s   .Lnext
    move.l  %a0,%d0
    lsr.l   #3,%d0
    move.w  %d0,0x600010
    bra.s   .Lout
.Lhw2:
    move.b  0x70001D,%d0                | bit 7 flips at every LCD frame
    andi.b  #0x80,%d0
    cmp.b   FRAME(%a6),%d0
    beq.s   .Lout
    move.b  %d0,FRAME(%a6)
    bsr.s   .Lnext
    tst.b   %d7
    beq.s   .Lout
    lea     (LCD).w,%a1
    moveq   #PLANE/48-1,%d7
2:  movem.l (%a0)+,%d0-%d6/%a2-%a6
    movem.l %d0-%d6/%a2-%a6,(%a1)
    lea     48(%a1),%a1
    dbra    %d7,2b
.Lout:
    movem.l (%sp)+,%d0-%d7/%a0-%a6
    move.l  __L_plane+OLDVEC(%pc),-(%sp)    | on to the system's handler
    rts

| Next phase of dark, dark, light: a0 = plane to show, d7 = 1 when it differs from the last.
.Lnext:
    move.b  PHASE(%a6),%d0
    addq.b  #1,%d0
    cmpi.b  #3,%d0
    bcs.s   1f
    moveq   #0,%d0
1:  move.b  %d0,PHASE(%a6)
    move.l  D(%a6),%a0
    moveq   #1,%d7
    cmpi.b  #1,%d0
    bne.s   2f
    moveq   #0,%d7
2:  cmpi.b  #2,%d0
    bne.s   3f
    move.l  L(%a6),%a0
3:  rts

    .org    804
GrayOff:
    move.l  %a2,-(%sp)
    lea     __L_plane(%pc),%a2
    tst.b   ACTIVE(%a2)
    beq.s   .Loff_done
    bclr.b  #2,0x600001
    move.l  OLDVEC(%a2),(INT1).w
    bset.b  #2,0x600001
    tst.b   HW2(%a2)
    bne.s   1f
    move.w  #LCD/8,0x600010             | HW1: show $4C00 again
1:  move.l  D(%a2),%a0                  | the dark plane stays on the screen
    lea     (LCD).w,%a1
    move.w  #PLANE/4-1,%d0
2:  move.l  (%a0)+,(%a1)+
    dbra    %d0,2b
    move.l  (ROMTABLE).w,%a0
    move.l  PortRestore(%a0),%a0
    jsr     (%a0)
    move.w  HANDLE(%a2),-(%sp)
    move.l  (ROMTABLE).w,%a0
    move.l  HeapFree(%a0),%a0
    jsr     (%a0)
    addq.l  #2,%sp
    move.l  #LCD,%d0
    move.l  %d0,L(%a2)
    move.l  %d0,D(%a2)
    clr.b   ACTIVE(%a2)
.Loff_done:
    moveq   #1,%d0
    move.l  (%sp)+,%a2
    rts
    .org    936
