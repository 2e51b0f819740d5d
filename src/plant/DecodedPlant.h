#pragma once
// The plant as an operator reads it, decoded from one copy of the process image: every value
// the mimic shows and the plant message carries. Both are made from the one decoding here, so
// the picture and the message cannot tell different stories about the same image.
#include "MimicLogic.h"
#include "ProcessImage.h"

#include <array>
#include <cstdint>

class ChargeFlow;

namespace plant {

// Mode texts of a mode byte (mimic::modeByteText): 1 local, 2 remote, 3 automatic, 0 none.
// A mode bit is kept as "remote" (set) or local (clear).

struct Doser {
    int doser = 0;  // the plant's number, 1 to 6
    int suffix = 0; // the mimic's control suffix, 1 to 6
    int setpoint = 0;
    int correctedSetpoint = 0;
    int weight = 0; // signed
    int material = 0;
    int level = 0; // weigh hopper level in percent
    bool remote = false;
    bool gateOpen = false;
    bool feederRunning = false;
    bool dosing = false;
    bool zero = false;
    bool feederFault = false;
    bool gateFault = false;
    bool loadCellFault = false;
};

struct Furnace {
    int batchesSet = 0;
    int batchesDone = 0;
    int cartPositionSet = 0;
    int unloadMode = 0;           // mode text
    std::uint8_t fillBits = 0;    // a bit for each furnace bunker that is full
    std::uint8_t bunkerModes = 0; // a bit for each furnace bunker in remote mode
    // The cart's position lamps: furnace 1 has positions 0 to 8, furnace 2 positions 0 to 6.
    std::array<bool, 9> cartAt{};
    int cartX = 0; // the cart's x offset inside its strip
    bool cartGateFault = false;
    bool cartFault = false;
};

// Bunker of dosed charge No. 2 and the intermediate bunker: a level word, a mode bit, an
// outlet (gate or vibrating feeder) with its fault, and the level gauge's fault.
struct BigBunker {
    int level = 0;
    bool remote = false;
    bool outletOpen = false;
    bool outletFault = false;
    bool gaugeFault = false;
};

struct Conveyor {
    bool running = false;
    bool remote = false;
    bool fault = false;
};

struct DecodedPlant {
    std::array<Doser, 6> dosers{}; // by the plant's doser number less one
    int section1Mode = 0;          // mode text of dosing section 1
    int section2Mode = 0;          // mode text of dosing section 2
    int mechanismsMode = 0;        // mode text of the controller's mechanisms
    Furnace furnace1, furnace2;
    BigBunker bunker2, intermediate;
    struct {
        int position = 0; // 1 to 4, 0 not shown
        bool down = false, up = false;
        bool goingUp = false, goingDown = false;
        bool remote = false;
        bool fault = false;
        int upTime = 0, downTime = 0;
    } skip;
    // The charge conveyor runs towards bunker No. 1 or No. 2 (No. 1 wins when both are set).
    struct {
        bool toBunker1 = false, toBunker2 = false;
        bool remote = false;
        bool fault = false;
    } charge;
    Conveyor collecting, loading;
    bool section1LinkFault = false;
    bool section2LinkFault = false;
    bool stop = false;
    bool attention = false;
    // The receiving bunker and bunker No. 1 as the charge flow followed them (0 without one).
    int receivingLevel = 0;
    int bunker1Level = 0;
    bool chuteFull = false;

    const Doser& doserOfSuffix(int suffix) const {
        return dosers[mimic::kDoserOfSuffix[suffix] - 1];
    }
};

// What a decoding takes from the one before it: where the carts stood, for a cart whose
// position bits are all clear stays where it was.
struct Previous {
    int cart1X = mimic::kCart1Offsets[0];
    int cart2X = mimic::kCart2Offsets[0];
};

// Decodes one image. With a charge flow, this is that flow's refresh: the edges of byte 81 are
// followed, the levels take their step and byte 81 becomes the previous value.
DecodedPlant decode(const ImageData& image, const Previous& previous = {},
                    ChargeFlow* flow = nullptr);

} // namespace plant
