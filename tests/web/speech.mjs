// Judging what a page said, from a recording of its speakers: which words
// came, in what order, whole or cut, and when, in the recording's own clock
// with the stops of the browser's audio put back in. Pure functions over
// the recording's blocks and tests/e2e/clips.py's answers, so that
// browser.test.mjs only plays and asks.
export const RATE = 22050;
const BYTES_PER_SECOND = 2 * RATE;
const bytes = (ms) => Math.round((ms * BYTES_PER_SECOND) / 1000);

// A block of the recording heard (or rendered) this much later than the
// one before it ends is a stop of the browser's audio. Heard times keep
// within a few milliseconds; render times, where the audio thread renders
// a callback's blocks at once, within 30 ms (Firefox here: at most 27).
export const AUDIO_STALL_MS = 50;

// How far from a stop of the browser's audio a fault may lie and still be
// laid to that stop. A stop reaches a word only through what was already
// on its way to the speakers when it began: the game starts a clip 30 ms
// ahead of the audio clock (with threads, as it once had, it wrote up to
// 93 ms ahead). The stop itself is placed
// within the recorder block whose timestamp jumped (1024 frames, 46 ms),
// and that timestamp is read when the block's message reaches the main
// thread, up to 50 ms later on a page whose main thread is held. That is
// under 200 ms in all; a quarter of a second leaves room for the clips'
// search, and is still short against the lesson's shortest tick (1 s), so
// a fault a tick away from every stop is the game's.
export const STALL_REACH_MS = 250;

// The stops of the browser's audio in a recording made of blocks
// ({ start, heardAt, renderedAt }: byte offsets, and the page's time at
// which the block's first sample was heard or, where the engine cannot
// safely tell that, rendered; null where neither is known), `total` bytes
// long: where each lies in the recording (within the block whose time
// jumped) and how long the page's clock ran on meanwhile.
export function stallsOf(blocks, total) {
  const timeOf = (block) => block.heardAt ?? block.renderedAt ?? null;
  const found = [];
  for (let i = 1; i < blocks.length; i++) {
    const [a, b] = [blocks[i - 1], blocks[i]];
    if (timeOf(a) === null || timeOf(b) === null) continue;
    const late = timeOf(b) - timeOf(a) - (1000 * (b.start - a.start)) / BYTES_PER_SECOND;
    if (late > AUDIO_STALL_MS) {
      const end = i + 1 < blocks.length ? blocks[i + 1].start : total;
      found.push({ from: b.start, to: end, ms: Math.round(late) });
    }
  }
  return found;
}

// The stops within reach of the bytes from..to of the recording.
export function stallsNear(stalls, from, to = from) {
  const reach = bytes(STALL_REACH_MS);
  return stalls.filter((s) => s.from - reach <= to && s.to + reach >= from);
}

// How late a word starting at byte `offset` may be for the stops around
// it: a word due while the audio stood still is heard when it moves again.
export const delayNear = (stalls, offset) => stallsNear(stalls, offset).reduce((sum, s) => sum + s.ms, 0);

// The time, in seconds, at which byte `offset` was heard, counted from the
// recording's start in its own samples, with each stop before it added
// back: the page's clock, without the timestamps' own jitter.
export function heardSeconds(stalls, offset) {
  return (offset / BYTES_PER_SECOND)
    + stalls.filter((s) => s.from <= offset).reduce((sum, s) => sum + s.ms, 0) / 1000;
}

// Lines of `clips.py list` ("OFFSET SECONDS KEY") as words.
export function parseList(stdout) {
  return stdout.trim().split('\n').filter(Boolean).map((line) => {
    const [offset, , key] = line.trim().split(/\s+/);
    return { offset: Number(offset), key };
  });
}

// The words expected against those heard, in order (a longest common
// subsequence of the keys): `matched` pairs each expected index found with
// the heard word that answers it; `faults` are the words missing or
// unexpected, each with the bytes of the recording where it would lie.
// A missing word lies between the words heard around it (after the last
// word heard: within 4 s of its start, its length and a tick).
export function compareWords(expected, heard) {
  const n = expected.length;
  const m = heard.length;
  const longest = Array.from({ length: n + 1 }, () => new Int32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      longest[i][j] = expected[i] === heard[j].key ? longest[i + 1][j + 1] + 1
        : Math.max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  const matched = new Map();
  const faults = [];
  const missing = (i, j) => {
    const from = j > 0 ? heard[j - 1].offset : 0;
    const to = j < m ? heard[j].offset : from + 4 * BYTES_PER_SECOND;
    faults.push({ what: `'${expected[i]}' (word ${i + 1}) is missing`, from, to });
  };
  const extra = (j) => {
    faults.push({ what: `'${heard[j].key}' at ${(heard[j].offset / BYTES_PER_SECOND).toFixed(2)} s was not expected`,
      from: heard[j].offset, to: heard[j].offset + 2 * BYTES_PER_SECOND });
  };
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (expected[i] === heard[j].key) {
      matched.set(i, heard[j]);
      i++;
      j++;
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      missing(i++, j);
    } else {
      extra(j++);
    }
  }
  while (i < n) missing(i++, j);
  while (j < m) extra(j++);
  return { matched, faults };
}

// The clips of `clips.py whole`, one a line: where each starts and how it
// ended ("whole", "replaced by the next clip at A of L s", "stopped by the
// lesson's next step at A of L s" (a tap's word the following tick's step
// stopped, which clips.py has held to the taps already), "GAP of G ms at
// A s", "CUT at A of L s").
export function parseWhole(stdout) {
  const clips = [];
  for (const line of stdout.split('\n')) {
    const found = line.match(/^\s*([\d.]+) s\s+(\S+)\s+(.*)$/);
    if (found) clips.push({ line: line.trim(), start: Number(found[1]), key: found[2], notes: found[3] });
  }
  return clips;
}

// The faults among the clips: a gap or a cut inside a clip, and a clip the
// next one took over, unless that next one is the first word of a phrase a
// tap started (`tapStarts`, byte offsets of those words): a tap may stop a
// word for its answer, nothing else may. Each with the bytes from the
// clip's start to where it broke.
export function clipFaults(clips, tapStarts) {
  const faults = [];
  const isTapStart = (seconds) => tapStarts.some((offset) => Math.abs(offset / BYTES_PER_SECOND - seconds) < 0.006);
  clips.forEach((clip, n) => {
    const from = Math.round(clip.start * RATE) * 2;
    const broke = clip.notes.match(/(?:CUT|GAP of [\d.]+ ms) at ([\d.]+)/);
    if (broke) {
      faults.push({ what: clip.line, from, to: from + bytes(1000 * Number(broke[1])) });
      return;
    }
    const replaced = clip.notes.match(/replaced by the next clip at ([\d.]+) of ([\d.]+) s/);
    if (!replaced) return;
    const next = clips[n + 1];
    if (next && isTapStart(next.start)) return;
    const left = Math.round(1000 * (Number(replaced[2]) - Number(replaced[1])));
    faults.push({ what: `${clip.line}: its last ${left} ms were cut by '${next ? next.key : '?'}', which no tap started`,
      from, to: from + bytes(1000 * Number(replaced[1])) });
  });
  return faults;
}

// The silences inside phrases, from pairs of words heard one right after
// the other in one phrase (each { offset, end, key }: bytes of the
// recording, `end` where the clip would end played out): the game plays a
// phrase's clips back to back, so the next starts where the last ends.
// Gives each silence in milliseconds (an overlap is negative: that is a
// cut, judged with the clips) and a fault for each over `limitMs`, with
// the bytes it spans.
export function phraseSilences(pairs, limitMs) {
  const silences = [];
  const faults = [];
  for (const [a, b] of pairs) {
    const ms = (1000 * (b.offset - a.end)) / BYTES_PER_SECOND;
    silences.push(Math.round(10 * ms) / 10);
    if (ms > limitMs) {
      faults.push({ what: `'${b.key}' came ${ms.toFixed(1)} ms after '${a.key}' of its phrase ended (at most ${limitMs} ms)`,
        from: a.end, to: b.offset });
    }
  }
  return { silences, faults };
}

// A fault is laid to a stop of the audio when one lies within reach of its
// bytes; says which.
export function explain(fault, stalls) {
  const near = stallsNear(stalls, fault.from, fault.to);
  return near.length ? { ...fault, stall: near.map((s) => `${s.ms} ms at ${(s.from / BYTES_PER_SECOND).toFixed(2)} s`).join(', ') }
    : fault;
}

// The narration a lesson must speak, as tests/narration.py writes it out
// from the lesson's plan ("DUE<tab>TEXT" a line): each phrase with when it
// is due and its words, the voice keys.
export function parseNarration(stdout) {
  return stdout.split('\n').filter((line) => line.includes('\t')).map((line) => {
    const tab = line.indexOf('\t');
    const text = line.slice(tab + 1);
    return { due: line.slice(0, tab), text, words: text.split(' ').filter(Boolean) };
  });
}

// The words of the phrases, one after another, and the index among them of
// the first word of each phrase that a tap starts.
export const narrationWords = (phrases) => phrases.flatMap((phrase) => phrase.words);
export function tapStartsOf(phrases) {
  const starts = [];
  let index = 0;
  for (const phrase of phrases) {
    if (phrase.due === 'tap') starts.push(index);
    index += phrase.words.length;
  }
  return starts;
}

// The ticks from the phrase of text `a` to the later one of text `b`, as
// the narration times each phrase after the one before ("+N").
export function ticksApart(phrases, a, b) {
  const from = phrases.findIndex((phrase) => phrase.text === a);
  const to = phrases.findIndex((phrase, i) => i > from && phrase.text === b);
  if (from < 0 || to < 0) throw new Error(`no phrase '${a}' followed by '${b}' in the narration`);
  return phrases.slice(from + 1, to + 1).reduce((ticks, { due, text }) => {
    if (!/^\+\d+$/.test(due)) throw new Error(`'${text}' is due ${due}, not ticks after the phrase before`);
    return ticks + Number(due.slice(1));
  }, 0);
}
