/*
 * Turns one copy of the process image into a DecodedPlant by reading fixed bytes, words and bits,
 * one group after another: dosers, section modes, both furnaces, the big bunkers, the skip and the
 * conveyors. Doser fields are read at addresses taken from a per-suffix table. The carts' x
 * offsets need the previous decoding's offsets. A ChargeFlow, when given, is refreshed in its
 * required order and supplies the followed bunker levels.
 */
#include "DecodedPlant.h"

#include "ChargeFlow.h"

namespace plant {

namespace {
bool bitOf(const ImageData& d, mimic::Bit b) {
    return d.bit(b.byte, b.bit);
}

// Every address comes from kDoserSource[suffix], so each doser reads the same fields at its own
// places; the hopper level is derived from the signed weight.
Doser doser(const ImageData& d, int suffix) {
    const mimic::DoserSource& s = mimic::kDoserSource[suffix];
    Doser x;
    x.doser = mimic::kDoserOfSuffix[suffix];
    x.suffix = suffix;
    x.setpoint = d.word(s.zad);
    x.correctedSetpoint = d.word(s.skZad);
    x.weight = d.sword(s.weight);
    x.material = d.byte(s.material);
    x.level = mimic::weighHopperLevel(x.weight);
    x.remote = bitOf(d, s.modeBit);
    x.gateOpen = bitOf(d, s.gateOpen);
    x.feederRunning = bitOf(d, s.feeder);
    x.dosing = bitOf(d, s.doza);
    x.zero = bitOf(d, s.null);
    x.feederFault = bitOf(d, s.avVp);
    x.gateFault = bitOf(d, s.avZat);
    x.loadCellFault = bitOf(d, s.tenz);
    return x;
}
} // namespace

DecodedPlant decode(const ImageData& d, const Previous& previous, ChargeFlow* flow) {
    DecodedPlant p;
    // Filled by suffix but stored at the plant's doser number less one, which is the index
    // doserOfSuffix looks up again.
    for (int suffix = 1; suffix <= 6; ++suffix)
        p.dosers[mimic::kDoserOfSuffix[suffix] - 1] = doser(d, suffix);
    p.section1Mode = mimic::modeByteText(d.byte(26));
    p.section2Mode = mimic::modeByteText(d.byte(77));
    p.mechanismsMode = mimic::modeByteText(d.byte(85));

    Furnace& f1 = p.furnace1;
    f1.batchesSet = d.byte(13);
    f1.batchesDone = d.byte(14);
    f1.cartPositionSet = d.byte(28);
    f1.unloadMode = mimic::modeByteText(d.byte(27));
    f1.fillBits = d.byte(22);
    // Bits 3 to 10 of word 0 become bits 0 to 7; for example 0x0018 gives 0x03.
    f1.bunkerModes = static_cast<std::uint8_t>((d.word(0) >> 3) & 0xFF);
    f1.cartAt[0] = d.bit(21, 0);
    for (int pos = 1; pos <= 8; ++pos)
        f1.cartAt[pos] = d.bit(20, pos - 1);
    // The previous offset is passed so that a cart with no position bit set keeps where it stood.
    f1.cartX = mimic::cart1Offset(d, previous.cart1X);
    f1.cartGateFault = d.bit(25, 0);
    f1.cartFault = d.bit(25, 1);

    Furnace& f2 = p.furnace2;
    f2.batchesSet = d.byte(53);
    f2.batchesDone = d.byte(54);
    f2.cartPositionSet = d.byte(79);
    f2.unloadMode = mimic::modeByteText(d.byte(78));
    f2.fillBits = d.byte(71);
    f2.bunkerModes = d.byte(31);
    // Only seven lamps exist here, so cartAt[7] and cartAt[8] stay false.
    for (int pos = 0; pos <= 6; ++pos)
        f2.cartAt[pos] = d.bit(70, pos);
    f2.cartX = mimic::cart2Offset(d, previous.cart2X);
    f2.cartGateFault = d.bit(75, 3);
    f2.cartFault = d.bit(75, 4);

    // The outlet counts as open only with bit 0 of byte 69 set and bit 1 clear.
    p.bunker2 = {mimic::bigBunkerLevel(d.sword(63)), d.bit(30, 4), d.bit(69, 0) && !d.bit(69, 1),
                 d.bit(75, 0), d.bit(75, 6)};
    p.intermediate = {mimic::bigBunkerLevel(d.sword(65)), d.bit(30, 6), d.bit(69, 4), d.bit(75, 2),
                      d.bit(75, 7)};

    p.skip.position = mimic::skipPosition(d.byte(81));
    p.skip.down = d.bit(81, 0);
    p.skip.up = d.bit(81, 3);
    p.skip.goingUp = d.bit(82, 0);
    p.skip.goingDown = d.bit(82, 1);
    p.skip.remote = d.bit(80, 2);
    p.skip.fault = d.bit(83, 0);
    p.skip.upTime = d.byte(86);
    p.skip.downTime = d.byte(87);

    p.charge.toBunker1 = d.bit(81, 4);
    p.charge.toBunker2 = !p.charge.toBunker1 && d.bit(81, 5);
    p.charge.remote = d.bit(80, 1);
    p.charge.fault = d.bit(83, 2);
    p.collecting = {d.bit(81, 7), d.bit(80, 0), d.bit(83, 1)};
    p.loading = {d.bit(69, 6), d.bit(30, 5), d.bit(75, 1)};

    p.section1LinkFault = d.bit(84, 5);
    p.section2LinkFault = d.bit(84, 6);
    p.stop = d.bit(25, 7) || d.bit(76, 7);
    p.attention = d.byte(88) != 0;

    if (flow) {
        // trackEdges must run before storePrevious, or it would compare byte 81 with itself and
        // see no edge. Each call with a flow moves the levels one step.
        flow->trackEdges(d.byte(81));
        flow->stepLevels();
        flow->storePrevious(d.byte(81));
        p.receivingLevel = flow->receivingLevel();
        p.bunker1Level = flow->bunker1Level();
        p.chuteFull = flow->chuteFull();
    }
    return p;
}

} // namespace plant
