/*
 * Turns raw image values into the numbers the mimic draws with. Levels and fill heights all go
 * through one round-half-to-even division, the skip position comes from the lowest set bit, and
 * the cart offsets read their position bits straight from the image.
 */
#include "MimicLogic.h"

namespace mimic {

int roundHalfEven(long long num, long long den) {
    const bool negative = num < 0;
    const long long n = negative ? -num : num;
    // Rounds the magnitude and puts the sign back, so halves go to the even neighbour on both
    // sides: 25/10 gives 2, 35/10 gives 4, and -25/10 gives -2.
    long long q = n / den;
    const long long twiceRest = 2 * (n % den);
    if (twiceRest > den || (twiceRest == den && (q & 1)))
        ++q;
    return static_cast<int>(negative ? -q : q);
}

int weighHopperLevel(int weight) {
    return weight < 0 ? 0 : roundHalfEven(weight, 10);
}

int bigBunkerLevel(int signedWord) {
    return signedWord < 0 ? 0 : roundHalfEven(signedWord, 2);
}

int fillHeight(int level, int span) {
    // The product is taken in long long so that a large level times span cannot overflow int. For
    // example, level 50 over span 315 gives 15750/100 = 157.5, which rounds to the even 158.
    return roundHalfEven(static_cast<long long>(level) * span, 100);
}

int skipPosition(std::uint8_t b81) {
    // For example, b81 = 0x06 has bits 1 and 2 set; bit 1 is found first and gives 2.
    for (int bitNo = 0; bitNo < 4; ++bitNo) {
        if ((b81 >> bitNo) & 1)
            return bitNo + 1;
    }
    return 0;
}

int cart1Offset(const ImageData& image, int previous) {
    int offset = previous;
    // Bit 0 of byte 21 is looked at before byte 20, so any set bit of byte 20 overrides position
    // 0.
    if (image.bit(21, 0))
        offset = kCart1Offsets[0];
    for (int position = 1; position <= 8; ++position) {
        if (image.bit(20, position - 1))
            offset = kCart1Offsets[position];
    }
    return offset;
}

int cart2Offset(const ImageData& image, int previous) {
    int offset = previous;
    for (int position = 0; position <= 6; ++position) {
        if (image.bit(70, position))
            offset = kCart2Offsets[position];
    }
    return offset;
}

int modeByteText(std::uint8_t value) {
    return value >= 1 && value <= 3 ? value : 0;
}

} // namespace mimic
