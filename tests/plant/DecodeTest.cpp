// The one decoding of an image that the mimic and the plant message share: each doser's values
// come from its own place in the image whatever order the mimic's controls have, the carts keep
// their place when no position bit is set, and a charge flow takes exactly one step a decoding.
#include "ChargeFlow.h"
#include "DecodedPlant.h"

#include <gtest/gtest.h>

namespace {

void putWord(ImageData& d, int k, int value) {
    d.b[k] = static_cast<std::uint8_t>(value & 0xFF);
    d.b[k + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

TEST(PlantDecode, EachDoserReadsItsOwnPlace) {
    // The plant's doser number, then its setpoint, material, corrected setpoint and weight
    // addresses, its mode bit and its load-cell bit.
    struct Place {
        int doser, zad, material, skZad, weight;
        int modeByte, modeBit, tenzByte, tenzBit;
    };
    const Place places[] = {
        {1, 2, 4, 9, 15, 0, 0, 24, 0},     {2, 35, 37, 47, 57, 30, 1, 73, 1},
        {3, 41, 43, 51, 61, 30, 3, 73, 3}, {4, 5, 7, 11, 17, 0, 1, 24, 1},
        {5, 32, 34, 45, 55, 30, 0, 73, 0}, {6, 38, 40, 49, 59, 30, 2, 73, 2},
    };
    for (const Place& at : places) {
        ImageData d;
        putWord(d, at.zad, 1000 + at.doser);
        d.b[at.material] = static_cast<std::uint8_t>(at.doser + 20);
        putWord(d, at.skZad, 2000 + at.doser);
        putWord(d, at.weight, 455);
        d.b[at.modeByte] |= static_cast<std::uint8_t>(1 << at.modeBit);
        d.b[at.tenzByte] |= static_cast<std::uint8_t>(1 << at.tenzBit);
        const plant::DecodedPlant p = plant::decode(d);
        for (const plant::Doser& x : p.dosers) {
            SCOPED_TRACE(testing::Message() << "set doser " << at.doser << ", read " << x.doser);
            const bool mine = x.doser == at.doser;
            EXPECT_EQ(x.setpoint, mine ? 1000 + at.doser : 0);
            EXPECT_EQ(x.correctedSetpoint, mine ? 2000 + at.doser : 0);
            EXPECT_EQ(x.material, mine ? at.doser + 20 : 0);
            EXPECT_EQ(x.weight, mine ? 455 : 0);
            EXPECT_EQ(x.level, mine ? 46 : 0); // 45.5 to the even neighbour
            EXPECT_EQ(x.remote, mine);
            EXPECT_EQ(x.loadCellFault, mine);
        }
        EXPECT_EQ(p.dosers[at.doser - 1].doser, at.doser);
    }
}

TEST(PlantDecode, NegativeWeightShowsAnEmptyHopper) {
    ImageData d;
    putWord(d, 15, 0xFFF6); // doser 1: -10
    const plant::DecodedPlant p = plant::decode(d);
    EXPECT_EQ(p.dosers[0].weight, -10);
    EXPECT_EQ(p.dosers[0].level, 0);
}

TEST(PlantDecode, CartsStayWhereTheyWereWithoutAPositionBit) {
    ImageData d;
    // No position bit: the carts stand where the decoding before left them.
    plant::DecodedPlant p = plant::decode(d, {30, 10});
    EXPECT_EQ(p.furnace1.cartX, 30);
    EXPECT_EQ(p.furnace2.cartX, 10);
    // A fresh start puts them at position 0.
    p = plant::decode(d);
    EXPECT_EQ(p.furnace1.cartX, 122);
    EXPECT_EQ(p.furnace2.cartX, 140);
    // Furnace 1 position 3 (byte 20 bit 2) and furnace 2 position 5 (byte 70 bit 5).
    d.b[20] = 1 << 2;
    d.b[70] = 1 << 5;
    p = plant::decode(d, {30, 10});
    EXPECT_EQ(p.furnace1.cartX, 152);
    EXPECT_EQ(p.furnace2.cartX, 74);
    EXPECT_TRUE(p.furnace1.cartAt[3]);
    EXPECT_FALSE(p.furnace1.cartAt[0]);
    EXPECT_TRUE(p.furnace2.cartAt[5]);
}

TEST(PlantDecode, ChargeConveyorTowardsBunker1Wins) {
    ImageData d;
    d.b[81] = 0x30; // bits 4 and 5
    plant::DecodedPlant p = plant::decode(d);
    EXPECT_TRUE(p.charge.toBunker1);
    EXPECT_FALSE(p.charge.toBunker2);
    d.b[81] = 0x20;
    p = plant::decode(d);
    EXPECT_FALSE(p.charge.toBunker1);
    EXPECT_TRUE(p.charge.toBunker2);
}

TEST(PlantDecode, AFlowStepsOnceADecodingAndOnlyWhenGiven) {
    ImageData d;
    d.b[81] = 0x18; // skip at the top, charge conveyor towards bunker No. 1
    ChargeFlow flow;
    plant::DecodedPlant p = plant::decode(d, {}, &flow);
    EXPECT_EQ(p.receivingLevel, 10);
    EXPECT_EQ(p.bunker1Level, 10);
    EXPECT_TRUE(p.chuteFull);
    EXPECT_EQ(flow.previous(), 0x18);
    p = plant::decode(d, {}, &flow);
    EXPECT_EQ(p.receivingLevel, 20);
    EXPECT_EQ(flow.receivingLevel(), 20);
    // Without a flow nothing is followed and nothing is shown.
    p = plant::decode(d);
    EXPECT_EQ(p.receivingLevel, 0);
    EXPECT_FALSE(p.chuteFull);
    EXPECT_EQ(flow.receivingLevel(), 20);
}

} // namespace
