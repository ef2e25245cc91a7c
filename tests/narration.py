#!/usr/bin/env python3
"""The narration a lesson must speak, written out from the lesson's plan.

    narration.py --top M [--chosen JAR...] [--asked N...] [--answered JAR...]

M is the lesson's highest number (3, 6 or 9). Then, as far as the lesson
has got: the jars chosen freely (up to three), the numbers the quiz asked
for (as the lesson drew them) and the jars tapped as answers (up to
M / 3 + 3 of each). Prints every phrase the lesson speaks, one a line: when
it is due, a tab, and the phrase's text exactly as the lesson composes it,
blanks and all (its words are the voice keys). Where a phrase needs a
number not given yet, it is printed up to that number and the narration
ends there.

When a phrase is due:
  -       not timed (the lesson's first phrase)
  +N      N ticks of one second after the phrase before it
  tap     a click phrase, started by the next tap on a jar
  tap+N   the lesson's step N ticks after that tap

This is the one written-out reference of what a lesson says and when; the
whole lesson's tests read it: tests/sequencer_test.cpp (headless),
tests/e2e/full_lesson.sh (the real game, judged by tests/e2e/clips.py) and
tests/web/browser.test.mjs (the web page).
"""
import argparse
import sys

# Stands where a phrase needs a number not given: the narration ends there.
UNTOLD = "\0"


def praise(n):
    return "molod" if n % 2 else "umniza"


def star_suffix(k):
    return " st34" if k in (3, 4) else " st56"


def counting(n, first_due):
    """Counting a jar of n strawberries aloud, one phrase a tick."""
    due = first_due
    for k in range(1, n):
        yield due, "%dth" % k
        due = "+2"
    yield due, "item%d" % n


def lesson(top, chosen, asked, answered):
    """(due, text) of every phrase of the lesson, in order."""
    questions = top // 3 + 3

    def ask(q):
        return " ask0 " + ("item%d" % asked[q] if q < len(asked) else UNTOLD)

    # Introduction: each digit named, then its jar.
    yield "-", "start0"
    for d in range(1, top + 1):
        yield "+3", "figure %d" % d
        yield "+2", "item%d" % d
    yield "+3", "letspress"

    # Free choice: each jar named, counted and praised by its parity; the
    # third one's praise asks the first question.
    for choice, n in enumerate(chosen):
        yield "tap", "item%d count" % n
        yield "tap+5", "figure %d" % n
        yield from counting(n, "+2")
        yield "+2", praise(n) + (" press" if choice < 2 else ask(0))

    # Quiz: each answer counted and judged; the judgement asks the next
    # question but after the last.
    for q, n in enumerate(answered):
        yield "tap", " count"
        yield from counting(n, "tap+2")
        judgement = "true " if n == asked[q] else "false "
        yield "+2", judgement + (ask(q + 1) if q + 1 < questions else "")
    if len(answered) < questions:
        return

    # Prize: a star for each jar chosen and each right answer, counted one
    # by one into the big jar; then the farewell.
    stars = 3 + sum(n == t for n, t in zip(answered, asked))
    yield "+2", "prize st34"
    yield "+3", "count"
    for k in range(1, stars):
        yield "+2", "bonus %dth" % k
    yield "+2", "bonus %d%s" % (stars, star_suffix(stars))
    yield "+4", "congratulation prize %d%s" % (stars, star_suffix(stars))
    yield "+4", "molod "


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--top", type=int, required=True, choices=(3, 6, 9))
    for name in ("chosen", "asked", "answered"):
        parser.add_argument("--" + name, type=int, nargs="*", default=[])
    args = parser.parse_args(argv)
    questions = args.top // 3 + 3
    numbers = args.chosen + args.asked + args.answered
    if any(not 1 <= n <= args.top for n in numbers):
        parser.error("every jar and number is from 1 to %d" % args.top)
    if len(args.chosen) > 3 or (args.asked and len(args.chosen) < 3):
        parser.error("three jars are chosen before the quiz")
    if len(args.asked) > questions or not len(args.answered) <= len(args.asked) <= len(args.answered) + 1:
        parser.error("%d questions, each asked before it is answered" % questions)
    for due, text in lesson(args.top, args.chosen, args.asked, args.answered):
        told, untold, _ = text.partition(UNTOLD)
        print("%s\t%s" % (due, told))
        if untold:
            break
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
