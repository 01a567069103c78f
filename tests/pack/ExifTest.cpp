/*
 * Checks what is read from the EXIF block of a JPEG: the date taken and the orientation. One
 * parameterised test compares both values for a table of pictures built in memory, from
 * well-formed blocks in either byte order to cut and misleading ones. The two values stand on
 * their own, so an unusable date does not cost a good orientation, and bad input gives defaults
 * instead of an error.
 */
#include "pack/Exif.h"

#include "PackTestSupport.h"

#include <gtest/gtest.h>

namespace lumivane::pack {
namespace {

using testing::ExifTiff;
using testing::JpegWithExif;

// The date is empty when there is none to use, but the orientation always has a value: 1 stands
// for a missing or unusable one.
struct ExifCase {
    const char* Name;
    Bytes Jpeg;
    std::optional<std::string> Date;
    int Orientation;
};

class ExifCases : public ::testing::TestWithParam<ExifCase> {};

TEST_P(ExifCases, ReadsTheDateTakenAndOrientation)
{
    const ExifCase& c = GetParam();
    const ExifInfo info = ReadExif(c.Jpeg);
    EXPECT_EQ(info.DateTaken, c.Date);
    EXPECT_EQ(info.Orientation, c.Orientation);
}

// Works on its own copy. A size beyond the end would not cut but add zero bytes.
Bytes Truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The EXIF directory pointer aimed far outside the block, and a directory with a count of
// 65535 entries that are not there.
Bytes HostilePointers()
{
    Bytes tiff = ExifTiff(false, 6, "2020:01:02 03:04:05");
    // 8 bytes of header, 2 of entry count and two entries of 12 lead to the third entry, whose
    // value starts 8 bytes in: offset 42. The block is little-endian, so three bytes of 0xFF make
    // the pointer at least 16,777,215.
    tiff[8 + 2 + 24 + 8] = 0xFF;  // EXIF directory offset, low bytes
    tiff[8 + 2 + 24 + 9] = 0xFF;
    tiff[8 + 2 + 24 + 10] = 0xFF;
    // The count follows the 8-byte header directly, and changing it moves nothing else. The
    // entries really present stay readable, which is why this case still expects orientation 6 but
    // no date.
    tiff[8] = 0xFF;  // IFD0 count
    tiff[9] = 0xFF;
    return JpegWithExif(8, 8, Qt::red, tiff);
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits or underscores. Note the mixed outcomes: a date of zeros is dropped while
// orientation 3 stays, orientation 9 lies outside 1 to 8 and becomes 1, and the cut after 60 bytes
// loses both values.
INSTANTIATE_TEST_SUITE_P(
    Files, ExifCases,
    ::testing::Values(
        ExifCase{"LittleEndian", JpegWithExif(8, 8, Qt::red, ExifTiff(false, 6, "2021:07:14 09:30:00")),
                 "2021:07:14 09:30:00", 6},
        ExifCase{"BigEndian", JpegWithExif(8, 8, Qt::red, ExifTiff(true, 8, "1999:12:31 23:59:59")),
                 "1999:12:31 23:59:59", 8},
        ExifCase{"OriginalBeatsDateTime",
                 JpegWithExif(8, 8, Qt::red, ExifTiff(false, 1, "2001:02:03 04:05:06", "2024:01:01 00:00:00")),
                 "2001:02:03 04:05:06", 1},
        ExifCase{"DateTimeAlone", JpegWithExif(8, 8, Qt::red, ExifTiff(true, std::nullopt, nullptr, "2010:10:10 10:10:10")),
                 "2010:10:10 10:10:10", 1},
        ExifCase{"CameraWithoutClock", JpegWithExif(8, 8, Qt::red, ExifTiff(false, 3, "0000:00:00 00:00:00")),
                 std::nullopt, 3},
        ExifCase{"NotADate", JpegWithExif(8, 8, Qt::red, ExifTiff(false, 2, "    :  :     :  :  ")), std::nullopt, 2},
        ExifCase{"OrientationOutOfRange", JpegWithExif(8, 8, Qt::red, ExifTiff(false, 9, nullptr)), std::nullopt, 1},
        ExifCase{"NoExif", JpegWithExif(8, 8, Qt::red, {}), std::nullopt, 1},
        ExifCase{"NotAJpeg", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, std::nullopt, 1},
        ExifCase{"CutInsideTheBlock",
                 Truncated(JpegWithExif(8, 8, Qt::red, ExifTiff(false, 6, "2021:07:14 09:30:00")), 60), std::nullopt,
                 1},
        ExifCase{"HostilePointers", HostilePointers(), std::nullopt, 6}),
    [](const ::testing::TestParamInfo<ExifCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivane::pack
