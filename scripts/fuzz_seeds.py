#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed inputs of the fuzz target into tests/fuzz/corpus.

Each seed is a little program in the fuzz target's format (see the comment
at the top of tests/fuzz/fuzz_physics.cpp): an op byte, a ball byte (0 the cue
ball, 1 the object ball), then the op's operands. Run it after changing the
format or to add a seed; the fuzz run starts from these.
"""
import argparse
import pathlib
import struct

CUE, OBJECT = 0, 1


def place(ball, x, y):
    return bytes([0, ball]) + struct.pack("<ff", x, y)


def velocity(ball, x, y):
    return bytes([1, ball]) + struct.pack("<ff", x, y)


def clock(span, shift=0):
    return bytes([2, 0]) + struct.pack("<HB", span, shift)


def step(ball):
    return bytes([3, ball])


def contact(striking):
    return bytes([4, striking])


def tick():
    return bytes([5, 0])


def shot(x0, y0, x1, y1):
    # 16-bit pixels, stored with an offset of 32768
    return bytes([6, 0]) + struct.pack(
        "<HHHH", *(v + 32768 for v in (x0, y0, x1, y1)))


def run(ticks, every):
    # ticks, clock moving on 1 ms every `every` ticks (stored as every - 1)
    return bytes([7, 0, ticks, every - 1])


def pixels(*values):
    # 16-bit pixels, stored with an offset of 32768
    return struct.pack(f"<{len(values)}H", *(v + 32768 for v in values))


def click(x, y):
    return bytes([8, 0]) + pixels(x, y)


def motion(x, y):
    return bytes([10, 0]) + pixels(x, y)


def key(k):
    return bytes([11, 0, k])


def shot_then(x0, y0, x1, y1, after_ms, seed, then=None):
    # a drag, idle calls for after_ms, then a click at the release or, with
    # then=(x2, y2), a second drag from the release to there
    data = bytes([9, 0]) + pixels(x0, y0, x1, y1) + struct.pack(
        "<HBB", after_ms, seed, 0 if then is None else 1)
    return data + (b"" if then is None else pixels(*then))


SEEDS = {
    # both centres at one point, cue ball moving: no line of centres
    "coincident": place(CUE, 3, 4) + place(OBJECT, 3, 4)
    + velocity(CUE, 0.2, -0.1) + contact(CUE),
    # the object ball bounces back while the cue ball closes in behind it
    "freeze_setup": place(OBJECT, 89.95, 0) + velocity(OBJECT, 0.1, 0)
    + place(CUE, 69.7, 0) + velocity(CUE, 0.3, 0) + clock(1) + tick()
    + run(255, 8),
    # the head-on example: cue ball at 0 moving +x, object ball at 15
    "head_on": place(CUE, 0, 0) + velocity(CUE, 0.2, 0) + place(OBJECT, 15, 0)
    + contact(CUE),
    # the object ball runs into a resting cue ball
    "resting_striker": place(CUE, 0, 0) + place(OBJECT, 12, 5)
    + velocity(OBJECT, -0.3, 0.1) + contact(CUE),
    # shots of every length, then ticks
    "shots": shot(250, 250, 150, 250) + run(200, 1) + shot(250, 250, 200, 300)
    + run(255, 2) + shot(10, 10, 10, 10) + tick(),
    # one ball slides and stops over long and short steps
    "slide": velocity(CUE, 0.2, 0) + clock(1) + step(CUE) + clock(5000)
    + step(CUE),
    # a velocity too short to square: the rest state
    "tiny": velocity(CUE, 1e-30, 1e-30) + clock(3) + step(CUE)
    + velocity(OBJECT, 3.2e-22, 0) + clock(2) + tick(),
    # a ball sent over the right wall
    "wall_bounce": place(CUE, 89.9, 0.1) + velocity(CUE, 0.2, 0.1) + clock(1)
    + tick() + run(50, 3),
    # a strike down the diagonal, then a click that stops the cue ball while
    # the object ball comes back into it
    "click_while_rolling": shot_then(350, 150, 50, 450, 300, 7),
    # the drag that froze both balls, then a click 659 ms into the motion
    "frozen_by_a_click": shot_then(228, 489, 154, 269, 659, 1),
    # a shot, then a soft second shot while both still move
    "second_shot": shot_then(300, 200, 150, 320, 900, 3, then=(160, 330))
    + click(20, 20) + tick(),
    # a shot that runs across the int clock's wrap to negative
    "clock_wrap": clock(0xffff, 15) + clock(0x7f00) + shot(250, 250, 120, 200)
    + run(255, 1) + run(255, 1) + clock(0xffff, 15) + clock(0xffff, 15)
    + run(255, 1),
    # a shot, then a motion, a key and a press each after a clock jump of
    # 2^31 ms: each ticks no more than the program's ticks allow
    "late_inputs": shot(250, 250, 100, 120) + clock(0x8000, 15)
    + motion(60, 70) + clock(0x8000, 15) + key(ord("a")) + clock(0x8000, 15)
    + click(30, 30) + tick(),
}


def main():
    argparse.ArgumentParser(
        description="Writes the fuzz target's seed inputs into "
        "tests/fuzz/corpus.").parse_args()
    out = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fuzz" / "corpus"
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / f"{name}.bin").write_bytes(data)
    print(f"wrote {len(SEEDS)} seeds to {out}")


if __name__ == "__main__":
    main()
