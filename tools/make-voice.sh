#!/usr/bin/env bash
# Builds the game's 51 voice clips (assets/wav/<name>.wav) from Russian text
# with Festival's Russian voice msu_ru_nsh_clunits, then checks them.
#
#   tools/make-voice.sh            rebuild every clip
#   tools/make-voice.sh f3 i5      rebuild only the named clips
#
# Per clip: Festival speaks the text at 16 kHz; sox brings it to a common
# peak, trims the silence at both ends, applies the clip's tempo factor,
# resamples (mono 22050 Hz, or stereo 32000 Hz for the two "bonus" clips) and
# levels it to one RMS loudness; tools/wavpack.py writes the final WAV layout.
# Last, tools/check-voice.py verifies format and phrase timings of all clips.
#
# Text conventions of the voice: UTF-8; "+" goes right before the stressed
# vowel of a word that the voice's dictionary does not know (otherwise it
# guesses the stress, often wrongly); "ё" is always stressed.  Numbers are
# written as words, with no dashes (a dash reads as a pause).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
out="$root/assets/wav"

voice=msu_ru_nsh_clunits
target_rms_db=-20   # loudness of every clip, dBFS RMS
peak_cap_db=-1      # never louder than this at the peak, dBFS
trim_db=-45         # silence threshold at the ends, dBFS after peak-normalising to -3 dB
fade_s=0.004        # short fade at both ends so a clip starts and stops without a click

# The counting words are not spoken alone: the voice says the whole count
# below in one go, and "count:N" takes its N-th word, cut in the middle of the
# pauses that the commas put around it.  This gives them the lilt of counting
# aloud rather than the finality of a number said on its own.  The list runs
# on past ten so that "десять" is not the last, falling word.
counting='Одна, две, три, четыре, пять, шесть, семь, восемь, девять, десять, одиннадцать.'
counting_words=11

# name | tempo factor (1 = as spoken, at most 1.15) | text, or count:N
clips='
start|1.00|Давай учиться считать!
f1|1.00|Один.
f2|1.00|Два.
f3|1.00|Три.
f4|1.00|Четыре.
f5|1.00|Пять.
f6|1.00|Шесть.
f7|1.00|Семь.
f8|1.00|Восемь.
f9|1.00|Девять.
f10|1.00|Десять.
t1|1.00|count:1
t2|1.00|count:2
t3|1.00|count:3
t4|1.00|count:4
t5|1.00|count:5
t6|1.00|count:6
t7|1.00|count:7
t8|1.00|count:8
t9|1.00|count:9
t10|1.00|count:10
i1|1.00|Одна клубн+ичка.
i2|1.00|Две клубн+ички.
i3|1.00|Три клубн+ички.
i4|1.00|Четыре клубн+ички.
i5|1.00|Пять клубн+ичек.
i6|1.00|Шесть клубн+ичек.
i7|1.00|Семь клубн+ичек.
i8|1.00|Восемь клубн+ичек.
i9|1.00|Девять клубн+ичек.
i10|1.00|Десять клубн+ичек.
prs|1.00|А теперь нажми на любую баночку!
prs2|1.00|Нажми на другую баночку!
pls|1.00|Плюс.
min|1.00|Минус.
equ|1.00|Равно.
ask|1.00|Вопрос.
tru|1.00|Правильно!
fls|1.00|Неправильно.
cng|1.00|Поздравляю!
win|1.00|Победа!
wum|1.00|Умница!
wmo|1.00|Молод+ец!
fig|1.00|Цифра
ask0|1.00|Найди баночку, в которой
cnt|1.00|Давай посчитаем!
bns|1.00|Б+онус!
bns2|1.00|Ещё б+онус!
pri|1.00|А вот и твой пр+из:
st34|1.00|звёздочки.
st56|1.00|звёздочек.
'

need=()
command -v festival >/dev/null || need+=(festival)
[ -d /usr/share/festival/voices/russian/$voice ] || need+=(festvox-ru)
command -v sox >/dev/null || need+=(sox)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing ${need[*]}" >&2
    apt-get install -y "${need[@]}" >&2 ||
        { apt-get update >&2 && apt-get install -y "${need[@]}" >&2; }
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

# One Festival run for all clips: loading the voice takes most of the time.
# Utterance does not evaluate its argument, so each text is written literally.
scheme_string() { local t=${1//\\/\\\\}; printf '"%s"' "${t//\"/\\\"}"; }
{
    echo "(voice_$voice)"
    # The counting list, and the start and end of every pause in it.
    printf '(set! u (utt.synth (Utterance Text %s)))\n' "$(scheme_string "$counting")"
    printf '(utt.save.wave u "%s/counting.raw.wav" (quote riff))\n' "$work"
    printf '(set! fd (fopen "%s/counting.pauses" "w"))\n' "$work"
    echo '(mapcar (lambda (s) (if (string-equal (item.name s) "pau")
              (format fd "%f %f\n" (item.feat s "segment_start") (item.feat s "end"))))
            (utt.relation.items u (quote Segment)))'
    echo '(fclose fd)'
    printf '%s\n' "$selected" | while IFS='|' read -r name tempo text; do
        case "$text" in count:*) continue ;; esac
        printf '(utt.save.wave (utt.synth (Utterance Text %s)) "%s/%s.raw.wav" (quote riff))\n' \
            "$(scheme_string "$text")" "$work" "$name"
    done
} > "$work/speak.scm"
festival -b "$work/speak.scm"

# Cut the counting words out of the list: word N runs from the middle of the
# pause before it to the middle of the pause after it.
pauses=$(wc -l < "$work/counting.pauses")
if [ "$pauses" -ne $((counting_words + 1)) ]; then
    echo "counting list: expected $((counting_words + 1)) pauses, Festival made $pauses" >&2
    exit 1
fi
printf '%s\n' "$selected" | while IFS='|' read -r name tempo text; do
    case "$text" in count:*) ;; *) continue ;; esac
    n=${text#count:}
    read -r from to < <(awk -v n="$n" '
        { s[NR] = $1; e[NR] = $2 }
        END { printf "%.4f %.4f\n", (s[n] + e[n]) / 2, (s[n + 1] + e[n + 1]) / 2 }' \
        "$work/counting.pauses")
    sox "$work/counting.raw.wav" "$work/$name.raw.wav" trim "$from" "=$to"
done

# A number from "sox -n stats"; its first column covers all channels.
# Both keys used are three words long, so the value is the fourth field.
stat() { sox "$1" -n stats 2>&1 | awk -v k="$2" 'index($0, k) == 1 { print $4; exit }'; }

printf '%s\n' "$selected" | while IFS='|' read -r name tempo text; do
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
