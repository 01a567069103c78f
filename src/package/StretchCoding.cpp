/*
 * Converts the stored Stretch number to a size and position choice and back. For codes 0 to 6,
 * encoding the decoded choices gives the same number again.
 */
#include "package/StretchCoding.h"

namespace lumivane {

namespace {

bool TakesPosition(SizeChoice size)
{
    return size == SizeChoice::None || size == SizeChoice::ShrinkOnly;
}

}  // namespace

StretchChoices DecodeStretch(std::int32_t stored)
{
    switch (stored) {
    case 0:
        return {SizeChoice::Fit, std::nullopt};
    case 1:
        return {SizeChoice::Stretch, std::nullopt};
    case 2:
        return {SizeChoice::None, PositionChoice::Centre};
    case 3:
        return {SizeChoice::None, PositionChoice::Random};
    case 4:
        return {SizeChoice::ShrinkOnly, PositionChoice::Centre};
    case 5:
        return {SizeChoice::ShrinkOnly, PositionChoice::Random};
    case 6:
        return {SizeChoice::Fill, std::nullopt};
    default:
        return {};
    }
}

std::int32_t EncodeStretch(SizeChoice size, PositionChoice position)
{
    auto code = static_cast<std::int32_t>(size);
    // Random (1) added to ShrinkOnly (4) gives 5. Added to Fit (0) it would give 1, the code of
    // Stretch, so it is left out there.
    if (TakesPosition(size))
        code += static_cast<std::int32_t>(position);
    return code;
}

}  // namespace lumivane
