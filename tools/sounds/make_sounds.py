#!/usr/bin/env python3
"""Writes the message sounds shipped in resources/sounds/.

Every sound is synthesised here (tones, chirps, short noise bursts), so the files are ours to
ship. Output: mono 16-bit PCM WAV at 22050 Hz, under a second, peak at most a third of full
scale. The file names are the server's sound names with ".caf" replaced by ".wav" (the player
maps them back).

The sounds of the sample sound pack that the local service sells ("sound_pack_chimes") are made
the same way and written to tools/localservice/packs/sound_pack_chimes/, under the pack's names
with ".wav" for ".caf"; the service sends them inside the pack and the installer puts them where
the player finds them.

Usage: tools/sounds/make_sounds.py [output folder] [pack folder]
       (defaults: resources/sounds, tools/localservice/packs/sound_pack_chimes)
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
PEAK = 0.32  # of full scale: quiet notices


def envelope(i, n, attack=0.005, decay=6.0):
    """Short attack, exponential decay, and a fade at the end so nothing clicks."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    fade = min(1.0, (n - i) / (RATE * 0.01))
    return a * math.exp(-decay * t) * fade


def tone(freq, dur, decay=6.0, harmonics=(1.0,), vibrato=0.0):
    n = int(RATE * dur)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1.0 + vibrato * math.sin(2 * math.pi * 6.0 * t))
        phase += 2 * math.pi * f / RATE
        s = sum(h * math.sin((k + 1) * phase) for k, h in enumerate(harmonics))
        out.append(s * envelope(i, n, decay=decay))
    return out


def chirp(f0, f1, dur, decay=3.0, harmonics=(1.0,)):
    n = int(RATE * dur)
    out = []
    phase = 0.0
    for i in range(n):
        f = f0 * (f1 / f0) ** (i / n)  # exponential sweep
        phase += 2 * math.pi * f / RATE
        s = sum(h * math.sin((k + 1) * phase) for k, h in enumerate(harmonics))
        out.append(s * envelope(i, n, decay=decay))
    return out


def noise(dur, decay=40.0, seed=1, smooth=0.0):
    rnd = random.Random(seed)
    n = int(RATE * dur)
    out = []
    last = 0.0
    for i in range(n):
        last = smooth * last + (1 - smooth) * rnd.uniform(-1.0, 1.0)
        out.append(last * envelope(i, n, attack=0.001, decay=decay))
    return out


def fm(carrier, modulator, index, dur, decay=5.0):
    n = int(RATE * dur)
    out = []
    for i in range(n):
        t = i / RATE
        mod = index * math.exp(-decay * t) * math.sin(2 * math.pi * modulator * t)
        out.append(math.sin(2 * math.pi * carrier * t + mod) * envelope(i, n, decay=decay))
    return out


def silence(dur):
    return [0.0] * int(RATE * dur)


def seq(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


BELL = (1.0, 0.0, 0.45, 0.0, 0.25, 0.0, 0.12)
WARM = (1.0, 0.35, 0.15, 0.05)


def sounds():
    """Name (as the server stores it) -> samples."""
    return {
        # Cowbell: two inharmonic square-ish partials, quick decay.
        "kolvo.caf": mix(tone(560, 0.45, 9.0, (1.0, 0.0, 0.3)),
                         tone(845, 0.45, 11.0, (0.7, 0.0, 0.2))),
        "bloop.caf": chirp(300, 900, 0.18, 8.0),
        "crystal.caf": seq(tone(1568, 0.18, 10.0, BELL), tone(2093, 0.5, 6.0, BELL)),
        # Elevator: a soft two-note chime going down.
        "Quendrel.caf": seq(tone(784, 0.3, 5.0, WARM), tone(523, 0.6, 4.0, WARM)),
        # Forest: two bird-like chirps.
        "Ostrafold.caf": seq(chirp(2400, 3600, 0.09, 10.0), silence(0.05),
                             chirp(2600, 4000, 0.12, 10.0)),
        # Space (the default sound): a rising FM sweep.
        "buttonkolvo02up.caf": mix(chirp(440, 1320, 0.35, 4.0, WARM), fm(660, 220, 2.0, 0.35, 6.0)),
        "Fisher_Price18.caf": seq(tone(1047, 0.12, 12.0, WARM), tone(1319, 0.25, 8.0, WARM)),
        "Fisher_Price21.caf": seq(tone(392, 0.12, 12.0, WARM), tone(494, 0.3, 7.0, WARM)),
        # Malaysia: a three-note gong-like phrase.
        "KL_intl_sh.caf": seq(fm(587, 293.5, 3.0, 0.2, 7.0), fm(659, 329.5, 3.0, 0.2, 7.0),
                              fm(880, 440, 3.0, 0.4, 5.0)),
        # Tokyo: a bright pentatonic arpeggio.
        "tokyo_sh.caf": seq(tone(1175, 0.1, 14.0, BELL), tone(1397, 0.1, 14.0, BELL),
                            tone(1760, 0.3, 8.0, BELL)),
        # Front desk: a bell tap.
        "glock.caf": tone(2637, 0.6, 5.0, BELL),
        "abstract.caf": mix(fm(330, 495, 4.0, 0.5, 5.0), chirp(1200, 600, 0.3, 8.0)),
        "click.caf": noise(0.05, 120.0, seed=3, smooth=0.3),
        "icon.caf": seq(tone(1319, 0.08, 20.0), tone(1760, 0.2, 12.0)),
        # Ribbit: a croak, a low buzzy tone pulsed twice.
        "ribbit.caf": seq(fm(180, 90, 6.0, 0.12, 10.0), silence(0.04), fm(160, 80, 6.0, 0.15, 9.0)),
        # Sonar: a ping and its fainter echo.
        "sonar.caf": mix(tone(1400, 0.8, 3.5),
                         seq(silence(0.35), [s * 0.35 for s in tone(1400, 0.45, 6.0)])),
        "space_whale.caf": chirp(220, 110, 0.9, 2.0, (1.0, 0.3, 0.1)),
        "switch.caf": seq(noise(0.03, 150.0, seed=5, smooth=0.6), silence(0.04),
                          noise(0.03, 150.0, seed=6, smooth=0.6)),
        "tap_tap.caf": seq(tone(900, 0.06, 40.0, WARM), silence(0.06), tone(900, 0.08, 40.0, WARM)),
        # The in-app arrival sound of an open thread: a short muted blip.
        "muted2.caf": tone(660, 0.12, 25.0, WARM),
    }


def pack_sounds():
    """The sample sound pack's sounds: name (as the pack names them) -> samples."""
    return {
        # A single bright bell.
        "chime_bright.caf": tone(1976, 0.7, 4.5, BELL),
        # A low, warm bell that fades slowly.
        "chime_soft.caf": tone(659, 0.9, 3.0, WARM),
        # Three bells going up.
        "chime_triple.caf": seq(tone(1047, 0.14, 12.0, BELL), tone(1319, 0.14, 12.0, BELL),
                                tone(1568, 0.45, 6.0, BELL)),
    }


def file_name(name):
    base, ext = os.path.splitext(name)
    return base + ".wav" if ext.lower() == ".caf" else name


def write(path, samples):
    top = max(abs(s) for s in samples) or 1.0
    scale = PEAK * 32767 / top
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "sounds")
    pack = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        root, "tools", "localservice", "packs", "sound_pack_chimes")
    for target, table in ((folder, sounds()), (pack, pack_sounds())):
        os.makedirs(target, exist_ok=True)
        for name, samples in table.items():
            write(os.path.join(target, file_name(name)), samples)
            print(os.path.join(os.path.basename(target), file_name(name)),
                  f"{len(samples) / RATE:.2f}s")


if __name__ == "__main__":
    main()
