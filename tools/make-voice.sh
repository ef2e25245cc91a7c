#!/usr/bin/env bash
# Builds the game's 51 voice clips (assets/wav/<name>.wav) from Russian text
# with the RHVoice speech synthesizer, then checks them.
#
#   tools/make-voice.sh                 rebuild every clip
#   tools/make-voice.sh f3 i5           rebuild only the named clips
#   tools/make-voice.sh --voice elena --out /tmp/elena
#                                       another RHVoice voice, into another folder
#
# RHVoice and its Russian voices come from Debian 12's non-free component
# (Debian puts them there because the voices are trained models that it cannot
# train again from source).  When they are missing the script adds that
# component of this machine's own archive in a sources file of its own and
# installs them.  The clips are committed, so
# neither the game's build nor its tests need RHVoice.
#
# The voice is Elena, under the GNU LGPL 2.1 or later.  Most of the other
# voices in RHVoice's Russian package forbid commercial use or changes
# (CC BY-NC-ND): none of those may be used for the game.
#
# Per clip: RHVoice speaks the text as SSML; sox brings it to a common peak,
# trims the silence at both ends, applies the clip's tempo factor, resamples
# (mono 22050 Hz, or stereo 32000 Hz for the two "bonus" clips) and levels it
# to one RMS loudness; tools/wavpack.py writes the final WAV layout.  Last,
# tools/check-voice.py verifies format and phrase timings of all clips.
#
# Text conventions: UTF-8 and SSML, so "&" and "<" may not appear in it.  A
# combining acute accent (U+0301) right after a vowel stresses it, for a word
# whose stress the voice gets wrong or leaves out (RHVoice takes "+" before
# the vowel only where the machine's /etc/RHVoice/RHVoice.conf says so, and
# the accent needs no such setting); "ё" is always stressed.  Numbers are
# written as words.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
out="$root/assets/wav"
voice=elena

while [ $# -gt 0 ]; do
    case "$1" in
        --voice) voice=${2:?voice name}; shift 2 ;;
        --out) out=${2:?folder}; shift 2 ;;
        *) break ;;
    esac
done

target_rms_db=-20   # loudness of every clip, dBFS RMS
peak_cap_db=-1      # never louder than this at the peak, dBFS
trim_db=-45         # silence threshold at the ends, dBFS after peak-normalising to -3 dB
fade_s=0.004        # short fade at both ends so a clip starts and stops without a click

# How a grown-up talks to a small child: a little slower than reading aloud
# and pitched a little higher ("say"); praise higher still ("praise"), for
# the voice says "!" just as it says ".".  A question mark makes the voice
# rise on the last stressed word, as a question does.
declare -A tones=(
    [say]='rate="90%" pitch="110%"'
    [praise]='rate="90%" pitch="125%"'
)

# The counting words are not spoken alone: the voice says the whole count
# below in one go, and "count:N" takes its N-th word, cut in the middle of the
# pauses that the commas put around it.  This gives them the lilt of counting
# aloud rather than the finality of a number said on its own.  The list runs
# on past ten so that "десять" is not the last, falling word.
counting='Одна, две, три, четыре, пять, шесть, семь, восемь, девять, десять, одиннадцать.'
counting_words=11

# name | tempo factor (1 = as spoken, at most 1.15) | tone | text, or count:N
clips='
start|1.00|say|Давай учиться считать!
f1|1.00|say|Один.
f2|1.00|say|Два.
f3|1.00|say|Три.
f4|1.00|say|Четыре.
f5|1.00|say|Пять.
f6|1.00|say|Шесть.
f7|1.00|say|Семь.
f8|1.00|say|Восемь.
f9|1.00|say|Девять.
f10|1.00|say|Десять.
t1|1.00|say|count:1
t2|1.00|say|count:2
t3|1.00|say|count:3
t4|1.00|say|count:4
t5|1.00|say|count:5
t6|1.00|say|count:6
t7|1.00|say|count:7
t8|1.00|say|count:8
t9|1.00|say|count:9
t10|1.00|say|count:10
i1|1.00|say|Одна клубничка.
i2|1.00|say|Две клубнички.
i3|1.00|say|Три клубнички.
i4|1.00|say|Четыре клубнички.
i5|1.00|say|Пять клубничек.
i6|1.00|say|Шесть клубничек.
i7|1.00|say|Семь клубничек.
i8|1.00|say|Восемь клубничек.
i9|1.00|say|Девять клубничек.
i10|1.00|say|Десять клубничек.
prs|1.00|say|А теперь нажми на любую баночку!
prs2|1.00|say|Нажми на другую баночку!
pls|1.00|say|Плюс.
min|1.00|say|Минус.
equ|1.00|say|Равно.
ask|1.00|say|Вопрос.
tru|1.00|praise|Правильно!
fls|1.00|say|Неправильно.
cng|1.00|praise|Поздравляю!
win|1.00|praise|Победа!
wum|1.00|praise|Умница!
wmo|1.00|praise|Молодец!
fig|1.00|say|Цифра
ask0|1.00|say|Найди баночку, в которой?
cnt|1.00|say|Давай посчитаем!
bns|1.00|praise|Бонус!
bns2|1.00|praise|Ещё бонус!
pri|1.00|say|А вот и твой приз:
st34|1.00|say|звёздочки.
st56|1.00|say|звёздочек.
'

source "$here/as-root.sh"
apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q "$@" >&2; }

# The non-free twin of each Debian 12 entry of this machine's deb822 sources:
# same archive, suites and keys.  Other archives (bookworm is not among their
# suites) are left alone; their components mean something else.
nonfree_entries() {
    awk '
        function flush() { if (deb && bookworm) printf "%s\n", stanza; stanza = ""; deb = bookworm = 0 }
        FNR == 1 { flush() }
        /^[ \t]*$/ { flush(); next }
        /^Types:/ { deb = $0 ~ /[ \t]deb([ \t]|$)/; $0 = "Types: deb" }
        /^Suites:/ { bookworm = $0 ~ /bookworm/ }
        /^Components:/ { $0 = "Components: non-free" }
        { stanza = stanza $0 "\n" }
        END { flush() }' "$@"
}

if ! command -v RHVoice-test >/dev/null || [ ! -d "/usr/share/RHVoice/voices/$voice" ]; then
    if ! apt-cache show rhvoice-russian >/dev/null 2>&1; then
        entries=$(nonfree_entries /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
        legacy=$(grep -hs '^deb .* bookworm' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
            sed 's/^\(deb\( \[[^]]*\]\)\? [^ ]* [^ ]*\) .*/\1 non-free/' || true)
        if [ -z "$entries$legacy" ]; then
            echo "No Debian 12 archive is configured on this machine" >&2
            exit 1
        fi
        [ -n "$entries" ] && printf '%s\n' "$entries" |
            as_root tee /etc/apt/sources.list.d/zentrovik-non-free.sources >/dev/null
        [ -n "$legacy" ] && printf '%s\n' "$legacy" |
            as_root tee /etc/apt/sources.list.d/zentrovik-non-free.list >/dev/null
        apt update
    fi
    echo "installing rhvoice rhvoice-russian" >&2
    apt install -y --no-install-recommends rhvoice rhvoice-russian
fi
if ! command -v sox >/dev/null || ! command -v python3 >/dev/null; then
    apt install -y --no-install-recommends sox python3 ||
        { apt update && apt install -y --no-install-recommends sox python3; }
fi
if [ ! -d "/usr/share/RHVoice/voices/$voice" ]; then
    echo "RHVoice has no voice named $voice" >&2
    exit 2
fi

# Which clips to build: all, or those named on the command line.
selected=$(printf '%s\n' "$clips" | sed '/^$/d')
if [ $# -gt 0 ]; then
    for n in "$@"; do
        printf '%s\n' "$selected" | grep -q "^$n|" || { echo "no clip named $n" >&2; exit 2; }
    done
    selected=$(printf '%s\n' "$selected" | grep -E "^($(IFS='|'; echo "$*"))\|")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

speak() {  # speak TONE TEXT WAV
    printf '<speak><prosody %s>%s</prosody></speak>\n' "${tones[$1]}" "$2" |
        RHVoice-test -p "$voice" -s -o "$3"
}

# The counting list once, then its words cut out at the middle of each pause.
if printf '%s\n' "$selected" | grep -q '|count:'; then
    speak say "$counting" "$work/counting.wav"
    cut_times=$(python3 "$here/voice-pauses.py" "$work/counting.wav" $((counting_words - 1)))
    mapfile -t cuts <<< "$cut_times"
    printf '%s\n' "$selected" | while IFS='|' read -r name tempo tone text; do
        case "$text" in count:*) ;; *) continue ;; esac
        n=${text#count:}
        from=0
        [ "$n" -gt 1 ] && from=${cuts[n - 2]}
        sox "$work/counting.wav" "$work/$name.raw.wav" trim "$from" "=${cuts[n - 1]}"
    done
fi
printf '%s\n' "$selected" | while IFS='|' read -r name tempo tone text; do
    case "$text" in count:*) continue ;; esac
    [ -n "${tones[$tone]:-}" ] || { echo "$name: no tone named $tone" >&2; exit 1; }
    speak "$tone" "$text" "$work/$name.raw.wav"
done

# A number from "sox -n stats"; its first column covers all channels.
# Both keys used are three words long, so the value is the fourth field.
stat() { sox "$1" -n stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $4; exit }'; }

printf '%s\n' "$selected" | while IFS='|' read -r name tempo tone text; do
    raw="$work/$name.raw.wav"
    shaped="$work/$name.shaped.wav"
    final16="$work/$name.16.wav"
    case "$name" in
        bns|bns2) layout=(channels 2 rate -v 32000) ;;
        *)        layout=(channels 1 rate -v 22050) ;;
    esac
    # A clip may be sped up a little to fit its phrase, never slowed or rushed.
    awk -v t="$tempo" 'BEGIN { exit !(t >= 1 && t <= 1.15) }' ||
        { echo "$name: tempo $tempo outside 1.00..1.15" >&2; exit 1; }
    tempo_fx=()
    [ "$tempo" = "1.00" ] || tempo_fx=(tempo -s "$tempo")
    # Peak to -3 dB so the silence threshold means the same for every clip;
    # trim the start, then (reversed) the end, fading each cut edge in the
    # same pass; then tempo and resampling.  Kept in float, no dither yet.
    sox -R "$raw" -e floating-point -b 32 "$shaped" \
        norm -3 \
        silence 1 0.005 "${trim_db}d" \
        reverse silence 1 0.005 "${trim_db}d" fade t "$fade_s" \
        reverse fade t "$fade_s" \
        "${tempo_fx[@]}" "${layout[@]}"
    rms=$(stat "$shaped" "RMS lev dB")
    pk=$(stat "$shaped" "Pk lev dB")
    gain=$(awk -v t="$target_rms_db" -v r="$rms" -v c="$peak_cap_db" -v p="$pk" \
        'BEGIN { g = t - r; if (p + g > c) g = c - p; printf "%.2f", g }')
    sox -R "$shaped" -e signed-integer -b 16 "$final16" gain "$gain"
    python3 "$here/wavpack.py" "$final16" "$out/$name.wav"
    printf '%-6s tempo %s gain %+6.2f dB  %s\n' "$name" "$tempo" "$gain" "$text"
done

python3 "$here/check-voice.py" "$out"
